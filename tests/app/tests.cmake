# The app tests also start the real executable (runner mode, start-up).
orvane_test(app DEPS orvane_asio)
target_compile_definitions(orvane_app_tests PRIVATE ORVANE_EXECUTABLE="$<TARGET_FILE:orvane>")
add_dependencies(orvane_app_tests orvane)
