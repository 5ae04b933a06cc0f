# zorvant-batch: its run (step loop, checks, default CSV sampling into a file)
# against the bare step loop over the same orbit.
zv_add_bench(bench_batch
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/batch_bench.cpp
  LIBS zv_batch)
