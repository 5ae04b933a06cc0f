# Steps per second of the bare step loop and of the real integration thread.
zv_add_bench(bench_simulation
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/simulation_bench.cpp
  LIBS zv_simulation)
# The exact orbit per call and per frame, the burn preview and the burn test per step.
zv_add_bench(bench_orbit_math
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/orbit_math_bench.cpp
  LIBS zv_simulation)
