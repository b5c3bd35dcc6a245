# Two executables: the fast tests that need no display (fakes, data, sockets)
# and the desktop tests, which start their own Xvfb and drive GTK + WebKitGTK.
include(${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake)

file(GLOB unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(orvane_platform_tests ${unit_sources})
target_link_libraries(orvane_platform_tests PRIVATE orvane_platform_linux orvane_platform_fake orvane_test_support orvane_test_desktop
  OpenSSL::Crypto GTest::gmock GTest::gtest_main)
orvane_embed_assets(orvane_platform_tests DIR ${PROJECT_SOURCE_DIR}/tests/fixtures/platform/pages FUNCTION test_pages)
add_executable(orvane_platform_second_launch ${CMAKE_CURRENT_LIST_DIR}/second_launch/main.cpp)
target_link_libraries(orvane_platform_second_launch PRIVATE orvane_platform_linux)
# Only its user gets the path, so the other files stay cacheable across clones.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS ORVANE_SECOND_LAUNCH="$<TARGET_FILE:orvane_platform_second_launch>")
add_dependencies(orvane_platform_tests orvane_platform_second_launch)
add_test(NAME platform COMMAND orvane_platform_tests)
set_tests_properties(platform PROPERTIES TIMEOUT 600)

# A desktop test executable: starts its own Xvfb (desktop/xvfb_main.cpp) and
# serves the test pages.
function(orvane_platform_desktop_test name timeout)
  add_executable(orvane_platform_${name}_tests ${ARGN})
  target_link_libraries(orvane_platform_${name}_tests PRIVATE orvane_platform_linux orvane_test_support GTest::gmock GTest::gtest)
  orvane_embed_assets(orvane_platform_${name}_tests DIR ${PROJECT_SOURCE_DIR}/tests/fixtures/platform/pages FUNCTION test_pages)
  add_test(NAME platform_${name} COMMAND orvane_platform_${name}_tests)
  set_tests_properties(platform_${name} PROPERTIES
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/desktop/lsan.supp"
    TIMEOUT ${timeout})
endfunction()

file(GLOB desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cpp)
orvane_platform_desktop_test(desktop 600 ${desktop_sources})
# Each of its cases builds a window system of its own.
orvane_platform_desktop_test(first_page 300 ${CMAKE_CURRENT_LIST_DIR}/first_page/first_page_up_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop/xvfb_main.cpp)
# Each of its cases kills the web process of a window system of its own.
orvane_platform_desktop_test(page_process 300 ${CMAKE_CURRENT_LIST_DIR}/page_process/page_process_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop/xvfb_main.cpp)
