# The account tests run the application over fakes against a loopback
# stand-in of the account service.
orvane_test(account DEPS orvane_fake_app)

# A sign-in through the end-to-end host, kept in the Secret Service of the
# test scripts' private session and restored by the host's next start.
add_executable(orvane_account_end_to_end_tests ${CMAKE_CURRENT_LIST_DIR}/end_to_end/wechat_login_end_to_end_test.cpp)
target_link_libraries(orvane_account_end_to_end_tests PRIVATE orvane_platform_linux orvane_test_support CURL::libcurl
  PkgConfig::LIBSECRET
  nlohmann_json::nlohmann_json GTest::gtest_main)
target_compile_definitions(orvane_account_end_to_end_tests PRIVATE ORVANE_E2E_HOST="$<TARGET_FILE:orvane_e2e_host>")
add_dependencies(orvane_account_end_to_end_tests orvane_e2e_host)
add_test(NAME account_end_to_end COMMAND orvane_account_end_to_end_tests)
# It puts a token into the session's shared keyring, where any other test's
# fresh start would delete it as an orphan: it runs alone.
set_tests_properties(account_end_to_end PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
