zv_add_bench(project_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_bench.cpp LIBS zv_project)
