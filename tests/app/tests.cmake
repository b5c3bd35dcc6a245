# The app tests also start the real executable (runner mode, start-up).
orvane_test(app DEPS orvane_asio)
target_compile_definitions(orvane_app_tests PRIVATE ORVANE_EXECUTABLE="$<TARGET_FILE:orvane>")
add_dependencies(orvane_app_tests orvane)
# The model command tests load the bundled ONNX Runtime, whose own small leak is suppressed.
set_tests_properties(app PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.txt")
