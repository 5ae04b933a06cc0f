# The real program in-process on a display: its whole frame tick at 20 ticks
# a second, and the long run (bench/run --long only). Both read the shipped
# example projects from the source tree and the default pictures beside
# themselves, as the program does.
if(ZV_BUILD_GUI AND TARGET zv_shell)
  zv_add_bench(bench_frame_tick SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_tick_bench.cpp LIBS zv_shell)
  zv_add_bench(bench_long_run SOURCES ${CMAKE_CURRENT_LIST_DIR}/long_run_bench.cpp LIBS zv_shell)
  target_link_options(bench_long_run PRIVATE "LINKER:--wrap=_Z12RecordTrailsv")
  foreach(t bench_frame_tick bench_long_run)
    target_compile_definitions(${t} PRIVATE ZV_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/data/Projects")
    add_dependencies(${t} zv_data)
    add_custom_command(TARGET ${t} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZV_RUNTIME_DIR}/def_1.bmp ${ZV_RUNTIME_DIR}/def_2.bmp
              $<TARGET_FILE_DIR:${t}>
      VERBATIM)
  endforeach()
endif()
