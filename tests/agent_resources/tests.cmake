orvane_test(agent_resources)
# g++ 12 reports Asio's coroutine frames as mismatched new/delete pairs; they are not.
target_compile_options(orvane_agent_resources_tests PRIVATE -Wno-mismatched-new-delete)
