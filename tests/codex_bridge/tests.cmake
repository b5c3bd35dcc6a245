# The chat's approval slot serves the approval tests.
orvane_test(codex_bridge DEPS orvane_chat)
