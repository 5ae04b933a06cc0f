# The bitmap reader on texture-sized files (informative: time per image).
zv_add_bench(bitmap_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmap_bench.cpp LIBS zv_bitmap)
