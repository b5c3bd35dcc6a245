# The shell tool's tests run commands through the small sandbox runner program.
orvane_test(agent_tools DEPS orvane_platform_fake)
target_compile_definitions(orvane_agent_tools_tests PRIVATE ORVANE_SANDBOX_RUNNER="$<TARGET_FILE:orvane-sandbox-runner>")
add_dependencies(orvane_agent_tools_tests orvane-sandbox-runner)

# The clipboard tool on the real X clipboard: its own Xvfb, xclip as the other program.
file(GLOB desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cpp)
add_executable(orvane_agent_tools_desktop_tests ${desktop_sources})
target_link_libraries(orvane_agent_tools_desktop_tests PRIVATE orvane_agent_tools orvane_platform_linux orvane_test_desktop
  GTest::gmock GTest::gtest)
add_test(NAME agent_tools_desktop COMMAND orvane_agent_tools_desktop_tests)
set_tests_properties(agent_tools_desktop PROPERTIES TIMEOUT 600)
