# The sandbox tests start the small runner program, and run the confinement
# table against the real instance socket of the desktop build.
orvane_test(sandbox DEPS orvane_platform_linux)
target_compile_definitions(orvane_sandbox_tests PRIVATE ORVANE_SANDBOX_RUNNER="$<TARGET_FILE:orvane-sandbox-runner>")
add_dependencies(orvane_sandbox_tests orvane-sandbox-runner)
