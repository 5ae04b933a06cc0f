# The bitmap reader on arbitrary bytes: no crash, no read outside the input
# (the sanitizer builds), and every image it accepts is whole.
zv_add_fuzz_target(fuzz_bitmap
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmap_fuzz.cpp
  LIBS zv_bitmap)
