# The chat's approval slot serves the approval tests.
orvane_test(codex_bridge DEPS orvane_chat)

# The delivered image on the real X clipboard: its own Xvfb, xclip as the other program.
file(GLOB codex_bridge_desktop_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/desktop/*.cpp)
add_executable(orvane_codex_bridge_desktop_tests ${codex_bridge_desktop_sources}
  ${PROJECT_SOURCE_DIR}/tests/agent_tools/desktop/desktop_main.cpp)
target_link_libraries(orvane_codex_bridge_desktop_tests PRIVATE orvane_codex_bridge orvane_agent_tools orvane_platform_linux
  orvane_test_desktop GTest::gtest)
add_test(NAME codex_bridge_desktop COMMAND orvane_codex_bridge_desktop_tests)
set_tests_properties(codex_bridge_desktop PROPERTIES TIMEOUT 300)
