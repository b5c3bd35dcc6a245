// The agent's per-iteration measures: redacting a whole request body with
// screenshots before it enters the run trace (goal: under 20 ms for 10 MB
// holding five 2 MB data URLs and 200 text messages), and estimating the
// tokens of an 800-message conversation (goal: under 2 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "agent/context_window.h"
#include "agent/trace_redaction.h"

namespace orvane::bench::agent_wire {

using orvane::json::Value;

// The number makes each text distinct, and the Chinese ending puts multi-byte UTF-8 characters
// beside the ASCII ones.
std::string sentence(int i) {
  return "Message " + std::to_string(i) + ": please look at the window and tell me what the chart shows, 请简要说明。";
}

// Builds 206 messages: one system prompt of 4,000 characters, 200 short texts alternating between
// user and assistant, and five screenshots that hold nearly all the bytes.
Value request_body() {
  Value messages = Value::array();
  messages.push_back({{"role", "system"}, {"content", std::string(4000, 's')}});
  for (int i = 0; i < 200; ++i) {
    messages.push_back({{"role", i % 2 == 0 ? "user" : "assistant"}, {"content", sentence(i)}});
  }
  for (int i = 0; i < 5; ++i) {
    // Each payload is 2 MiB of a valid base64 character, so the five together come to 10 MiB.
    const std::string url = "data:image/jpeg;base64," + std::string(2 * 1024 * 1024, 'A');
    messages.push_back({{"role", "user"},
                        {"content", Value::array({{{"type", "text"}, {"text", "screenshot"}},
                                                  {{"type", "image_url"}, {"image_url", {{"url", url}}}}})}});
  }
  return {{"model", "gpt-4o"}, {"stream", false}, {"messages", messages}, {"api_key", "sk-secret"}};
}

void BM_RedactRequestBodyWithScreenshots(benchmark::State& state) {
  // Built once outside the timed loop, so the cost of filling the large strings stays out of the
  // figure.
  const Value body = request_body();
  for (auto _ : state) benchmark::DoNotOptimize(orvane::agent::redact_trace_value(body));
}
BENCHMARK(BM_RedactRequestBodyWithScreenshots)->Unit(benchmark::kMillisecond);

// The size is tested only before a round, and each round adds four messages: from the one system
// message, 200 rounds end at 801.
std::vector<Value> conversation() {
  std::vector<Value> out{{{"role", "system"}, {"content", std::string(6000, 's')}}};
  for (int i = 0; out.size() < 800; ++i) {
    out.push_back({{"role", "user"}, {"content", sentence(i)}});
    // A tool call carries null content, and its id is repeated by the tool message that follows,
    // so the two stay paired.
    out.push_back({{"role", "assistant"},
                   {"content", nullptr},
                   {"tool_calls", Value::array({{{"id", "call_" + std::to_string(i)},
                                                  {"type", "function"},
                                                  {"function", {{"name", "read_file"}, {"arguments", R"({"path":"notes.md"})"}}}}})}});
    out.push_back({{"role", "tool"}, {"tool_call_id", "call_" + std::to_string(i)}, {"content", std::string(600, 'x')}});
    // Content as an array of parts, unlike the plain strings and the null above, gives the
    // estimator its third content shape.
    out.push_back({{"role", "assistant"},
                   {"content", Value::array({{{"type", "text"}, {"text", sentence(i)}}, {{"type", "image_url"}, {"image_url", {{"url", "x"}}}}})}});
  }
  return out;
}

void BM_EstimateConversationTokens(benchmark::State& state) {
  const std::vector<Value> messages = conversation();
  // DoNotOptimize keeps the otherwise unused estimate, so the compiler cannot discard it.
  for (auto _ : state) benchmark::DoNotOptimize(orvane::agent::estimate_message_tokens(messages));
}
BENCHMARK(BM_EstimateConversationTokens)->Unit(benchmark::kMicrosecond);

}  // namespace orvane::bench::agent_wire
