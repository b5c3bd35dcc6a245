/*
 * Builds scripted HttpReply values that carry a transcript, either as server-sent events or as one
 * JSON body, ready to be put on a test server's route.
 */
#include "support/fake_speech_replies.h"

#include <nlohmann/json.hpp>

namespace orvane::test {

HttpReply stepfun_sse_reply(const std::vector<std::string>& deltas, const std::optional<std::string>& done_text) {
  std::vector<SseEvent> events;
  for (const std::string& delta : deltas) {
    // dump() escapes quotes and newlines inside the delta, so the event's data stays on one line.
    events.push_back({.data = nlohmann::json{{"type", "transcript.text.delta"}, {"delta", delta}}.dump()});
  }
  nlohmann::json done = {{"type", "transcript.text.done"}};
  if (done_text) done["text"] = *done_text;
  events.push_back({.data = done.dump()});
  return HttpReply::sse(events);
}

HttpReply openai_audio_reply(const std::string& transcript) {
  const nlohmann::json completion = {
      {"id", "chatcmpl-test"},
      {"object", "chat.completion"},
      {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", transcript}}}, {"finish_reason", "stop"}}}}};
  return HttpReply::json(completion.dump());
}

}  // namespace orvane::test
