# The recording tests set the speech section through its JSON form.
orvane_test(recording DEPS orvane_test_speech_section)
