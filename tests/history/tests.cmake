# The history tests, plus the helper process that the crash matrix kills.
file(GLOB history_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/history/*.cpp)
add_executable(orvane_history_crash_helper ${CMAKE_CURRENT_SOURCE_DIR}/history/crash_helper/main.cpp)
target_link_libraries(orvane_history_crash_helper PRIVATE orvane_history)

add_executable(orvane_history_tests ${history_test_sources})
# zlib: the preview tests build their own PNG chunks.
target_link_libraries(orvane_history_tests PRIVATE orvane_history orvane_test_support ZLIB::ZLIB GTest::gmock GTest::gtest_main)
# Paths go to the one file that uses them: an absolute path in a target-wide
# define would keep the compiler cache from serving a clone in another folder.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/history/crash_matrix_test.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS ORVANE_HISTORY_CRASH_HELPER="$<TARGET_FILE:orvane_history_crash_helper>")
add_dependencies(orvane_history_tests orvane_history_crash_helper)
add_test(NAME history COMMAND orvane_history_tests)
set_tests_properties(history PROPERTIES TIMEOUT 600)
