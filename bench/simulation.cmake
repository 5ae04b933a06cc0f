# Steps per second of the bare step loop and of the real integration thread.
zv_add_bench(bench_simulation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/simulation_bench.cpp
  LIBS zv_simulation)
