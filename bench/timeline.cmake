# The run's timeline: the step ratio with keyframes, the scrub time and the
# keyframes' memory of a 10^9-step run, its archive.
zv_add_bench(bench_timeline
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/timeline_bench.cpp
  LIBS zv_project zv_simulation)
