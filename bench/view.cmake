# The view's part of a frame tick on the software renderer (needs a display).
if(ZV_BUILD_GUI)
  zv_add_bench(zv_view_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/view_frame.cpp LIBS zv_view zv_ui)
endif()
