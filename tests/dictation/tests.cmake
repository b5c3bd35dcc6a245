# Two executables: the tests on fakes, and the desktop tests, which start
# their own Xvfb (with openbox where focus matters) for the X clipboard,
# XTest typing and pastes into a real window.
file(GLOB unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(orvane_dictation_tests ${unit_sources})
target_include_directories(orvane_dictation_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvane_dictation_tests PRIVATE orvane_dictation orvane_platform_fake orvane_test_support
  orvane_test_speech_section GTest::gmock GTest::gtest_main)
add_test(NAME dictation COMMAND orvane_dictation_tests)
set_tests_properties(dictation PROPERTIES TIMEOUT 600)

file(GLOB desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cpp)
add_executable(orvane_dictation_desktop_tests ${desktop_sources})
target_link_libraries(orvane_dictation_desktop_tests PRIVATE orvane_dictation orvane_platform_linux orvane_test_desktop PkgConfig::X11LIBS
  GTest::gmock GTest::gtest)
add_test(NAME dictation_desktop COMMAND orvane_dictation_desktop_tests)
set_tests_properties(dictation_desktop PROPERTIES TIMEOUT 600)
