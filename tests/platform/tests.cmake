# Two executables: the fast tests that need no display (fakes, data, sockets)
# and the desktop tests, which start their own Xvfb and drive GTK + WebKitGTK.
include(${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake)

file(GLOB unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(orvane_platform_tests ${unit_sources})
target_link_libraries(orvane_platform_tests PRIVATE orvane_platform_linux orvane_platform_fake orvane_test_support OpenSSL::Crypto GTest::gmock GTest::gtest_main)
orvane_embed_assets(orvane_platform_tests DIR ${PROJECT_SOURCE_DIR}/tests/fixtures/platform/pages FUNCTION test_pages)
add_executable(orvane_platform_second_launch ${CMAKE_CURRENT_LIST_DIR}/second_launch/main.cpp)
target_link_libraries(orvane_platform_second_launch PRIVATE orvane_platform_linux)
# Only its user gets the path, so the other files stay cacheable across clones.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS ORVANE_SECOND_LAUNCH="$<TARGET_FILE:orvane_platform_second_launch>")
add_dependencies(orvane_platform_tests orvane_platform_second_launch)
add_test(NAME platform COMMAND orvane_platform_tests)
set_tests_properties(platform PROPERTIES TIMEOUT 600)

file(GLOB desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cpp)
add_executable(orvane_platform_desktop_tests ${desktop_sources})
target_link_libraries(orvane_platform_desktop_tests PRIVATE orvane_platform_linux orvane_test_support GTest::gmock GTest::gtest)
orvane_embed_assets(orvane_platform_desktop_tests DIR ${PROJECT_SOURCE_DIR}/tests/fixtures/platform/pages FUNCTION test_pages)
add_test(NAME platform_desktop COMMAND orvane_platform_desktop_tests)
set_tests_properties(platform_desktop PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/desktop/lsan.supp"
  TIMEOUT 600)

add_executable(orvane_platform_first_page_tests ${CMAKE_CURRENT_LIST_DIR}/first_page/first_page_up_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop/xvfb_main.cpp)
target_link_libraries(orvane_platform_first_page_tests PRIVATE orvane_platform_linux orvane_test_support GTest::gmock GTest::gtest)
orvane_embed_assets(orvane_platform_first_page_tests DIR ${PROJECT_SOURCE_DIR}/tests/fixtures/platform/pages FUNCTION test_pages)
add_test(NAME platform_first_page COMMAND orvane_platform_first_page_tests)
set_tests_properties(platform_first_page PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/desktop/lsan.supp"
  TIMEOUT 300)
