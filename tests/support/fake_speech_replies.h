#pragma once
// Replies of the speech services reached over plain HTTP, for an
// HttpTestServer route: StepFun's transcription event stream and an
// OpenAI-compatible chat completion carrying a transcript.
#include <optional>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

// One "transcript.text.delta" event per delta, then "transcript.text.done"
// with `done_text` (no "text" key when none).
HttpReply stepfun_sse_reply(const std::vector<std::string>& deltas, const std::optional<std::string>& done_text);

// A chat completion whose first choice's message content is `transcript`.
HttpReply openai_audio_reply(const std::string& transcript);

}  // namespace orvane::test
