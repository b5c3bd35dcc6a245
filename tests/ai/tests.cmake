# The provider tests wait on loopback servers with one-second limits, so the
# suites run in parallel; the log-file suite installs the process's logging,
# which only its own process may do.
orvane_test(ai PER_SUITE DEPS orvane_test_speech_section)
