# A CTest test per suite: the kill loop alone takes most of the module's time.
orvane_test(total_recall_learning_run PER_SUITE)

# The helper process that the kill loop stops with SIGKILL in the middle of
# its learning runs. The path goes to the one file that uses it, so the
# compiler cache can serve a clone in another folder.
add_executable(orvane_learning_kill_helper ${CMAKE_CURRENT_SOURCE_DIR}/total_recall_learning_run/kill_helper/main.cpp)
target_link_libraries(orvane_learning_kill_helper PRIVATE orvane_total_recall_learning_run)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/total_recall_learning_run/kill_loop_test.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS ORVANE_LEARNING_KILL_HELPER="$<TARGET_FILE:orvane_learning_kill_helper>")
add_dependencies(orvane_total_recall_learning_run_tests orvane_learning_kill_helper)
