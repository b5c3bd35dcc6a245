# Most suites wait on loopback servers that stall until a time limit, so the
# suites run in parallel. The recogniser runs the bundled ONNX Runtime, whose
# own small leak is suppressed.
orvane_test(asr PER_SUITE DEPS orvane_test_speech_section)
set_tests_properties(${asr_ctest_names} PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.txt")
# g++ 12 mistakes the coroutine frames' sized delete for a mismatch (as in the library).
target_compile_options(orvane_asr_tests PRIVATE -Wno-mismatched-new-delete)
