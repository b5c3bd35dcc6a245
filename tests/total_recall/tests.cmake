orvane_test(total_recall DEPS orvane_platform_fake)

# The desktop's own listing and icons over a fixture data folder: a process of
# their own, because GLib reads the data folders and the language only once.
file(GLOB desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cpp)
add_executable(orvane_total_recall_desktop_tests ${desktop_sources})
target_link_libraries(orvane_total_recall_desktop_tests PRIVATE orvane_total_recall orvane_platform_linux orvane_platform_fake
  orvane_input orvane_config orvane_test_support PkgConfig::GDK_PIXBUF PkgConfig::WEBP GTest::gtest)
add_test(NAME total_recall_desktop COMMAND orvane_total_recall_desktop_tests)
