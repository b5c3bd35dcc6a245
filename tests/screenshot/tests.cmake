# Two executables: the scripted tests (the in-memory facility) and the
# desktop tests, which start their own Xvfb with openbox (and xcompmgr).
file(GLOB unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(orvane_screenshot_tests ${unit_sources})
target_link_libraries(orvane_screenshot_tests PRIVATE orvane_screenshot orvane_test_support PkgConfig::JPEG
  GTest::gmock GTest::gtest_main)
target_compile_options(orvane_screenshot_tests PRIVATE -Wno-mismatched-new-delete)
add_test(NAME screenshot COMMAND orvane_screenshot_tests)
set_tests_properties(screenshot PROPERTIES TIMEOUT 600)

file(GLOB desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cpp)
add_executable(orvane_screenshot_desktop_tests ${desktop_sources})
target_link_libraries(orvane_screenshot_desktop_tests PRIVATE orvane_screenshot orvane_test_support orvane_test_desktop PkgConfig::X11LIBS
  GTest::gmock GTest::gtest)
add_test(NAME screenshot_desktop COMMAND orvane_screenshot_desktop_tests)
set_tests_properties(screenshot_desktop PROPERTIES TIMEOUT 600)
