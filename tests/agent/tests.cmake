orvane_test(agent)

# The real Codex program (npm @openai/codex in tests/peers) with aimock as its
# model service, both inside a network namespace of their own with only
# loopback, so that nothing the program does leaves the machine.
file(GLOB codex_program_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/codex_program/*.cpp)
add_executable(orvane_codex_program_tests ${codex_program_sources})
target_link_libraries(orvane_codex_program_tests PRIVATE orvane_codex_bridge orvane_agent_tools orvane_agent orvane_test_support GTest::gtest_main)
add_test(NAME codex_program COMMAND unshare -rn sh -c "ip link set lo up && exec \"$0\"" $<TARGET_FILE:orvane_codex_program_tests>)
set_tests_properties(codex_program PROPERTIES TIMEOUT 300)
