# Two executables: the config tests, whose credentials stay in memory, and the
# Secret Service test of the token store, the only one that needs the desktop's
# store (so the config tests link no desktop library).
orvane_test(config DEPS orvane_platform_fake orvane_test_speech_section)

add_executable(orvane_config_secret_service_tests ${CMAKE_CURRENT_LIST_DIR}/secret_service/token_store_secret_service_test.cpp)
target_link_libraries(orvane_config_secret_service_tests PRIVATE orvane_config orvane_platform_linux GTest::gtest_main)
add_test(NAME config_secret_service COMMAND orvane_config_secret_service_tests)
set_tests_properties(config_secret_service PROPERTIES TIMEOUT 600)
