zv_add_fuzz_target(fuzz_number_rules
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/number_rules_fuzz.cpp
  LIBS zv_project)
