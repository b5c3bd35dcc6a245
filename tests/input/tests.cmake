# Two executables: the scripted tests (fakes only) and the desktop tests,
# which start their own Xvfb with openbox and drive the X hooks with xdotool.
file(GLOB unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(orvane_input_tests ${unit_sources})
target_link_libraries(orvane_input_tests PRIVATE orvane_input orvane_test_support GTest::gmock GTest::gtest_main)
add_test(NAME input COMMAND orvane_input_tests)
set_tests_properties(input PROPERTIES TIMEOUT 600)

file(GLOB desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cpp)
add_executable(orvane_input_desktop_tests ${desktop_sources})
target_include_directories(orvane_input_desktop_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvane_input_desktop_tests PRIVATE orvane_input orvane_test_support PkgConfig::X11LIBS
  GTest::gmock GTest::gtest)
add_test(NAME input_desktop COMMAND orvane_input_desktop_tests)
set_tests_properties(input_desktop PROPERTIES TIMEOUT 600)
