# The window layer: message dispatch, a timer round trip, and the processor
# time of an idle program (windows shown, the loop waiting). Needs a display;
# bench/run gives it a virtual one.
if(ZV_BUILD_GUI AND TARGET zv_platform)
  zv_add_bench(bench_platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_bench.cpp LIBS zv_platform)
  target_include_directories(bench_platform PRIVATE ${PROJECT_SOURCE_DIR})
  if(TARGET zv_resources)
    target_link_libraries(bench_platform PRIVATE zv_resources)
  endif()
endif()
