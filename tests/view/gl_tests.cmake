# Tests of the GL view: the scene, trails and camera through a recorder of
# the compiled calls (no display), and the real context on the virtual
# display (label "gui").
if(ZV_BUILD_GUI AND TARGET zv_platform AND TARGET zv_simulation)
  add_executable(zv_scene_test scene_test.cpp)
  target_link_libraries(zv_scene_test PRIVATE zv_view GTest::gtest_main)
  gtest_discover_tests(zv_scene_test PROPERTIES LABELS "view")

  add_executable(zv_gl_test gl_test.cpp)
  target_link_libraries(zv_gl_test PRIVATE zv_view GTest::gtest)
  gtest_discover_tests(zv_gl_test PROPERTIES LABELS "view;gui")
endif()
