# The WebSocket flood case alone takes a third of the module's time, so the
# suites run in parallel.
orvane_test(net PER_SUITE)
