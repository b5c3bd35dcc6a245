# The shell tool's tests run commands through the small sandbox runner program.
orvane_test(agent_tools DEPS orvane_platform_fake)
target_compile_definitions(orvane_agent_tools_tests PRIVATE ORVANE_SANDBOX_RUNNER="$<TARGET_FILE:orvane-sandbox-runner>")
add_dependencies(orvane_agent_tools_tests orvane-sandbox-runner)
