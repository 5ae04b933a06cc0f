# Tests of the GL view: the scene, trails and camera through a recorder of
# the compiled calls (no display), and the real context on the virtual
# display (label "gui").
if(ZV_BUILD_GUI)
  add_executable(zv_scene_test scene_test.cpp ghost_test.cpp)
  target_link_libraries(zv_scene_test PRIVATE zv_view GTest::gtest_main)
  target_include_directories(zv_scene_test PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(zv_scene_test PROPERTIES LABELS "view")

  add_executable(zv_gl_test gl_test.cpp)
  # The test window stands where the shell keeps the program's (its window values).
  target_link_libraries(zv_gl_test PRIVATE zv_view zv_ui GTest::gtest)
  target_include_directories(zv_gl_test PRIVATE ${PROJECT_SOURCE_DIR})
  zv_own_display(zv_gl_test)
  gtest_discover_tests(zv_gl_test)
  # gtest_discover_tests flattens a list given as a property value, so the
  # two labels are set after the discovered tests are read in.
  set(zv_gl_labels ${CMAKE_CURRENT_BINARY_DIR}/zv_gl_test_labels.cmake)
  file(WRITE ${zv_gl_labels}
       "if(zv_gl_test_TESTS)\n"
       "  set_tests_properties(\${zv_gl_test_TESTS} PROPERTIES LABELS \"view;gui\" TIMEOUT 60)\n"
       "endif()\n"
       # It reads the screen, where other tests' windows may lie on top.
       "set_tests_properties(GLViewTest.FrameIsPresentedBySwapping PROPERTIES RUN_SERIAL TRUE)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${zv_gl_labels})

  # The viewport on a screen scaled by two (a high-DPI screen).
  add_test(NAME GLViewTest.ViewportCoversTheWholeScaledSurface.Scale2
           COMMAND zv_gl_test --gtest_filter=GLViewTest.ViewportCoversTheWholeScaledSurface)
  set_tests_properties(GLViewTest.ViewportCoversTheWholeScaledSurface.Scale2 PROPERTIES
                       LABELS "view;gui" TIMEOUT 60 ENVIRONMENT "QT_SCALE_FACTOR=2")
endif()
