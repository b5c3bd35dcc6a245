# The app tests also start the real executable (start-up, deep links) and
# drive a real web view whose page calls the command table; their suites run
# in parallel.
include(${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake)
orvane_test(app PER_SUITE DEPS orvane_asio orvane_fake_app orvane_test_speech_section)
# Only the files that start the executable get its path, so the others stay
# cacheable across clones.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/desktop_startup_test.cpp ${CMAKE_CURRENT_LIST_DIR}/deep_link_launch_test.cpp
  APPEND PROPERTY COMPILE_DEFINITIONS ORVANE_EXECUTABLE="$<TARGET_FILE:orvane>")
add_dependencies(orvane_app_tests orvane)
orvane_embed_assets(orvane_app_tests DIR ${PROJECT_SOURCE_DIR}/tests/fixtures/app/bridge_pages FUNCTION bridge_test_pages)
# The model command tests load the bundled ONNX Runtime, whose own small leak is suppressed.
set_tests_properties(${app_ctest_names} PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.txt")
# The Codex settings commands against the real Codex program, inside a network
# namespace of their own with only loopback.
add_test(NAME app.codex_program COMMAND unshare -rn sh -c "ip link set lo up && exec \"$0\" --gtest_filter=CodexProgramDispatch.*"
  $<TARGET_FILE:orvane_app_tests>)
set_tests_properties(app.codex_program PROPERTIES TIMEOUT 300 ENVIRONMENT "ORVANE_CODEX_NETNS=1")
