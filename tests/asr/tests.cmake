# The recogniser runs the bundled ONNX Runtime, whose own small leak is suppressed.
orvane_test(asr)
set_tests_properties(asr PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.txt")
