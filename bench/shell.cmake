# Start-up of the whole program to its first frame on screen (needs a display).
if(ZV_BUILD_GUI AND TARGET zv_shell)
  zv_add_bench(bench_shell_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_startup.cpp LIBS zv_shell)
  target_link_options(bench_shell_startup PRIVATE "LINKER:--wrap=_Z11SwapBuffersP10PlatformDC")
  # The program reads its default textures next to itself; so does this one.
  add_dependencies(bench_shell_startup zv_data)
  add_custom_command(TARGET bench_shell_startup POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZV_RUNTIME_DIR}/def_1.bmp ${ZV_RUNTIME_DIR}/def_2.bmp
            $<TARGET_FILE_DIR:bench_shell_startup>
    VERBATIM)
endif()
