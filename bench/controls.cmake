# One repaint of a skinned button (off-screen draw and one copy) and a strip
# chart's frame tick (a sample and a repaint), needs a display.
if(ZV_BUILD_GUI AND TARGET zv_controls AND TARGET zv_resources)
  zv_add_bench(zv_controls_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_bench.cpp
               LIBS zv_controls zv_resources)
endif()
