zv_add_fuzz_target(fuzz_project_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_reader_fuzz.cpp
  LIBS zv_project)
