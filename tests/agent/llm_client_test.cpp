// The agent's model exchange against real peers: the four bodies answered by
// aimock with a tool call and then with text, the headers each provider
// sends, the bounded retry on virtual time, and single exchanges against the
// scripted test server with their exact error texts and trace records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "agent/llm_client/llm_failures.h"
#include "agent/llm_client/llm_request.h"
#include "agent/llm_client/llm_retry.h"
#include "agent/trace_redaction.h"
#include "agent/wire_conversation.h"
#include "ai/providers/provider_registry.h"
#include "core/events.h"
#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "log/log.h"
#include "support/fake_event_delivery.h"
#include "support/files.h"
#include "support/http_test_server.h"
#include "support/model_peers.h"
#include "support/runtime_options.h"

namespace orvane::agent {
namespace {

using json::Value;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

// Parsing the fixture makes its layout irrelevant: comparisons are made between JSON values or
// after writing it out again in compact form.
Value golden(const char* file) { return json::parse(test::read_fixture(std::string("agent/wire/") + file)).value(); }

Value journal_entries(const test::ModelPeer& peer) { return json::parse(peer.journal()).value(); }

// The body as the peer received it, without the key aimock adds.
Value received_body(const Value& entry) {
  Value body = entry.at("body");
  body.erase("_endpointType");
  return body;
}

// Blocks until the task has ended, so a lambda that captures the caller's locals by reference
// stays valid throughout. The `.value()` unwraps the outcome of the join; the exchange's own
// success or error is still inside what is returned.
template <class F>
auto run(core::runtime::Runtime& runtime, F make_task) {
  return runtime.spawn(std::move(make_task)).join().value();
}

// The order of the log is kept, so the k-th line returned belongs to the k-th retry.
std::vector<std::string> lines_starting(const log::Capture& capture, std::string_view prefix) {
  std::vector<std::string> out;
  for (auto& line : capture.messages()) {
    if (line.starts_with(prefix)) out.push_back(std::move(line));
  }
  return out;
}

// Each test gets a fresh peer, so its journal starts empty. The conversation, instruction and
// tools are members and outlive the requests built from them.
class AgentLlmPeer : public ::testing::Test {
 protected:
  test::ModelPeer peer = test::ModelPeer::aimock(test::fixture_path("peers/aimock_agent"));
  core::runtime::Runtime runtime{test::two_workers()};
  std::vector<Value> conversation = wire_test::wire_conversation();
  std::vector<Value> instruction = wire_test::wire_instruction();
  std::vector<Value> tools = wire_test::wire_tools();
};

TEST_F(AgentLlmPeer, EveryWireFormatAnswersWithAToolCallAndThenWithText) {
  ASSERT_TRUE(peer.started()) << peer.log();
  struct Case {
    const char* provider;
    const char* base;  // under the peer's URL
    const char* model;
    const char* golden;  // the body of the whole conversation
    std::optional<std::string> tier;
    std::optional<config::OpenRouterRoutePreference> route;
    bool assistant_chat;
    const char* path;  // where the request went
  };
  // The blanks in "DeepSeek-V4-Pro " and " fast " belong to the input, and the golden bodies
  // decide what becomes of them on the wire. The Gemini row has its own base, because its path
  // carries the model name and not a fixed endpoint.
  const Case cases[] = {
      {"openai", "/v1", "gpt-5.4", "responses_gpt-5.4.json", {}, {}, false, "/v1/responses"},
      {"claude", "/v1", "claude-sonnet-4-5", "anthropic_claude-sonnet-4-5.json", {}, {}, false, "/v1/messages"},
      {"gemini", "/v1beta", "gemini-2.5-flash", "gemini_gemini-2.5-flash.json", {}, {}, false,
       "/v1beta/models/gemini-2.5-flash:generateContent"},
      {"deepseek", "/v1", "DeepSeek-V4-Pro ", "chat_deepseek_long.json", {}, {}, true, "/v1/chat/completions"},
      {"kimi", "/v1", "kimi-k2.6-turbo", "chat_kimi_k2.6-turbo.json", {}, {}, true, "/v1/chat/completions"},
      {"volcengine", "/v1", "doubao-seed-2-0-pro-260215", "chat_volcengine_fast.json", std::string(" fast "), {}, true,
       "/v1/chat/completions"},
      {"openrouter", "/v1", "anthropic/claude-sonnet-4.5", "chat_openrouter_only.json", {},
       config::OpenRouterRoutePreference{"only", "anthropic"}, false, "/v1/chat/completions"},
      {"minimax", "/v1", "MiniMax-M3", "chat_minimax_m3.json", {}, {}, false, "/v1/chat/completions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    // Without the reset, entries of the previous provider would still be in the journal and the
    // count of two below would fail.
    peer.reset_journal();
    LlmRequest request{.messages = instruction,
                       .tool_definitions = tools,
                       .base_url = peer.base_url() + c.base,
                       .model = c.model,
                       .provider = c.provider,
                       .api_key = std::string("test-key"),
                       .service_tier = c.tier,
                       .openrouter_route = c.route,
                       .assistant_chat = c.assistant_chat};
    // The null pointer means that no trace is kept. The first exchange sends just the instruction,
    // which the peer answers with a call to read_file.
    const auto called = run(runtime, [&] { return send_llm_request(nullptr, request); });
    ASSERT_TRUE(called) << called.error();
    const auto calls = parse_tool_calls(*called);
    // The count is asserted before the first element is read, so an answer without calls ends the
    // test instead of reading past the end.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "read_file");
    EXPECT_EQ(calls[0].arguments, (Value{{"path", "notes.md"}}));

    // Just the messages change; tools, key and routing stay as they were. The conversation makes
    // the peer answer with text, and no tool call may be parsed from that.
    request.messages = conversation;
    const auto answered = run(runtime, [&] { return send_llm_request(nullptr, request); });
    ASSERT_TRUE(answered) << answered.error();
    EXPECT_EQ(extract_agent_response_text(*answered), "Your note says: buy milk.");
    EXPECT_TRUE(parse_tool_calls(*answered).empty());

    const Value entries = journal_entries(peer);
    // One entry for each exchange also shows that neither was sent twice.
    ASSERT_EQ(entries.size(), 2u);
    // A prefix is compared, which leaves room for a query after the path, such as the key in a
    // Gemini URL.
    EXPECT_THAT(entries[1].at("path").get<std::string>(), ::testing::StartsWith(c.path));
    // aimock keeps Chat Completions bodies as they came; the other formats it
    // journals in its own shape, and their bytes are pinned against the test
    // server below.
    if (std::string_view(c.path) == "/v1/chat/completions") {
      EXPECT_EQ(received_body(entries[1]), golden(c.golden));
    }
  }
}

TEST_F(AgentLlmPeer, HeadersFollowTheProvidersWireFormat) {
  ASSERT_TRUE(peer.started()) << peer.log();
  const std::vector<Value> hello = {{{"role", "user"}, {"content", "headers"}}};
  struct Case {
    const char* provider;
    const char* base;
    std::optional<std::string> key;
    std::vector<std::pair<const char*, const char*>> present;
    std::vector<const char*> absent;
  };
  // A key of blanks counts as no key for claude, and then the version header is left out as well.
  // Gemini sends its key in the URL, so neither key header may appear. The custom provider's key
  // keeps its blanks, and a request without a key has no authorization header.
  const Case cases[] = {
      {"claude", "/v1", std::string("  "), {}, {"x-api-key", "anthropic-version", "authorization"}},
      {"claude", "/v1", std::string("ck"), {{"x-api-key", "ck"}, {"anthropic-version", "2023-06-01"}}, {"authorization"}},
      {"gemini", "/v1beta", std::string("gk"), {}, {"authorization", "x-api-key"}},
      {"custom_api", "/v1", std::string(" spaced key "), {{"authorization", "Bearer  spaced key "}}, {"x-api-key"}},
      {"deepseek", "/v1", std::nullopt, {{"content-type", "application/json"}}, {"authorization"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.provider) + " " + c.key.value_or("<none>"));
    peer.reset_journal();
    // The one model name serves all rows, because the headers follow the provider and not the
    // model.
    const LlmRequest request{.messages = hello, .base_url = peer.base_url() + c.base, .model = "gemini-2.5-flash",
                             .provider = c.provider, .api_key = c.key};
    ASSERT_TRUE(run(runtime, [&] { return send_llm_request(nullptr, request); }));
    const Value headers = journal_entries(peer).at(0).at("headers");
    // aimock shows secret header values as "[REDACTED]"; their bytes are pinned against the test server.
    for (const auto& [name, value] : c.present) {
      const std::string seen = headers.value(name, "<missing>");
      EXPECT_TRUE(seen == value || seen == "[REDACTED]") << name << ": " << seen;
    }
    // Absence is checked by name, so a header sent with an empty or masked value would still fail
    // here.
    for (const char* name : c.absent) EXPECT_FALSE(headers.contains(name)) << name;
  }
}

// The retry runs on virtual time: the test moves the clock by each wait the
// retry announces, and the requests are real.
class AgentLlmRetry : public AgentLlmPeer {
 protected:
  // With no worker threads, tasks move forward just while the test drives the runtime, and waits
  // end when the test advances the clock.
  core::runtime::Runtime virtual_runtime{{.worker_threads = 0, .virtual_time = true}};
  // A single window is registered, so each published event is delivered once and the deliveries
  // can be counted as events.
  std::shared_ptr<test::FakeEventDelivery> delivery = std::make_shared<test::FakeEventDelivery>(std::vector<std::string>{"main"});
  core::EventBus bus{delivery};
  log::Capture capture;
  std::vector<LlmCallTrace> traces;
  std::vector<Value> messages;

  // The task is still running when this returns. The trace context points to `traces`, which is a
  // member for that reason, as is `messages`.
  auto start(const char* text) {
    messages = {{{"role", "user"}, {"content", text}}};
    LlmRequest request{.messages = messages, .base_url = peer.base_url() + "/v1", .model = "m", .provider = "deepseek"};
    LlmTraceContext trace{.phase = "agent_loop", .iteration = 2, .llm_call_traces = &traces};
    return virtual_runtime.spawn(send_llm_request_with_retry(trace, request, &bus, AgentProfile::voice_assistant, "run_7"));
  }

  // Waits for the k-th retry line and moves the clock by its delay.
  void pass_wait(std::size_t k) {
    // The log line marks the point at which the delay is known. Until then the request itself runs
    // in real time, so the runtime is driven and the clock is left alone.
    virtual_runtime.drive_until([&] { return lines_starting(capture, "[Agent LLM] Retry ").size() >= k; });
    const std::string line = lines_starting(capture, "[Agent LLM] Retry ").at(k - 1);
    // The number starts six characters after the start of "delay ", and `stoull` stops at the
    // unit: from "delay 531ms" it reads 531. The delay has to be read from the line because it
    // contains a random part.
    const std::size_t at = line.find("delay ") + 6;
    virtual_runtime.advance(std::chrono::milliseconds(std::stoull(line.substr(at))));
  }
};

TEST_F(AgentLlmRetry, ThreeBusyAnswersThenTheAnswer) {
  ASSERT_TRUE(peer.started()) << peer.log();
  auto task = start("flaky");
  // `pass_wait` counts from 1. Each wait has to be passed before the next request is sent, so the
  // order cannot be changed.
  for (std::size_t k = 1; k <= 3; ++k) pass_wait(k);
  virtual_runtime.drive_until([&] { return task.is_finished(); });
  const auto answer = std::move(task).join().value();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(extract_agent_response_text(*answer), "recovered");

  // Each retry tells the front end its number, its wait and why.
  const auto retries = lines_starting(capture, "[Agent LLM] Retry ");
  const auto delivered = delivery->delivered();
  // The count is asserted before the loop indexes into the deliveries.
  ASSERT_EQ(delivered.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    // The tail of the line is the delay with its unit, such as "531ms"; the last two characters
    // are cut off below to get the bare number for the JSON.
    const std::string wait = retries.at(k).substr(retries.at(k).find("delay ") + 6);
    // The event is compared as text, so its keys must come in alphabetical order and without
    // blanks. The delay has to be the very one that was logged.
    const std::string retrying =
        R"({"profile":"voice_assistant","retry":{"attempt":)" + std::to_string(k + 1) + R"(,"delay_ms":)" +
        wait.substr(0, wait.size() - 2) +
        R"(,"max_retries":3,"reason":"server_busy"},"run_id":"run_7","status":"retrying","type":"status_change"})";
    EXPECT_EQ(delivered[k], (test::DeliveredEvent{"main", "agent-event", retrying}));
  }
  ASSERT_EQ(retries.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    // The base doubles with each retry and up to a quarter is added: 500 to 625 ms, then 1000 to
    // 1250 ms, then 2000 to 2500 ms.
    const std::uint64_t base = 500u << k;
    const std::string prefix = fmt::format("[Agent LLM] Retry {}/3, delay ", k + 1);
    ASSERT_TRUE(retries[k].starts_with(prefix)) << retries[k];
    const std::uint64_t delay = std::stoull(retries[k].substr(prefix.size()));
    EXPECT_GE(delay, base);
    EXPECT_LE(delay, base + base / 4);
  }
  // Attempts count the first request too, hence "/4" here beside "/3" in the retry lines. The
  // status text of the failure is carried along so the log explains the retry.
  const auto warnings = lines_starting(capture, "[Agent LLM] transport_retry ");
  ASSERT_EQ(warnings.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_THAT(warnings[k], HasSubstr(fmt::format("provider=deepseek proxy_mode=auto http_route=auto_direct attempt={}/4 refreshed_client=", k + 1)));
    EXPECT_THAT(warnings[k], HasSubstr("error=API error 503 Service Unavailable: "));
  }
  // The recovery is logged once, after the answer, and gives the number of retries, not of
  // attempts.
  EXPECT_EQ(lines_starting(capture, "[Agent LLM] transport_recovered "),
            std::vector<std::string>{"[Agent LLM] transport_recovered provider=deepseek proxy_mode=auto http_route=auto_direct retries=3"});
  // Every attempt leaves its own record, failed ones included. The retry numbers them from 1 and
  // keeps the phase and iteration of the context it was given.
  ASSERT_EQ(traces.size(), 4u);
  for (std::uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(traces[k].attempt, k + 1);
    EXPECT_EQ(traces[k].phase, "agent_loop");
    EXPECT_EQ(traces[k].iteration, 2u);
    EXPECT_EQ(traces[k].status, k < 3 ? 503 : 200);
  }
}

TEST_F(AgentLlmRetry, FourBusyAnswersGiveTheLastErrorWithoutAFourthWait) {
  ASSERT_TRUE(peer.started()) << peer.log();
  auto task = start("down");
  for (std::size_t k = 1; k <= 3; ++k) pass_wait(k);
  // The clock is not moved here. If the fourth failure began another wait, the task could not
  // finish at this point.
  virtual_runtime.drive_until([&] { return task.is_finished(); });
  const auto answer = std::move(task).join().value();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            R"(API error 503 Service Unavailable: {"error":{"message":"still busy","type":"server_error","param":null,"code":null}})");
  // The counts separate waits from requests: three waits, three warnings and three events, but
  // four records and four requests at the peer.
  EXPECT_EQ(lines_starting(capture, "[Agent LLM] Retry ").size(), 3u);
  EXPECT_EQ(lines_starting(capture, "[Agent LLM] transport_retry ").size(), 3u);
  EXPECT_EQ(delivery->delivered().size(), 3u);
  EXPECT_EQ(traces.size(), 4u);
  EXPECT_EQ(journal_entries(peer).size(), 4u);
}

TEST_F(AgentLlmRetry, AbortingDuringTheSecondWaitSendsAndRecordsNothingMore) {
  ASSERT_TRUE(peer.started()) << peer.log();
  auto task = start("down");
  pass_wait(1);
  // The second wait has been announced but its time has not passed, so the task is aborted while
  // it sleeps.
  virtual_runtime.drive_until([&] { return lines_starting(capture, "[Agent LLM] Retry ").size() >= 2; });
  task.abort();
  // Ten seconds are well beyond the second delay of at most 1250 ms. A wait that survived the
  // abort would end here and send a third request.
  virtual_runtime.advance(10s);
  virtual_runtime.run_until_idle();
  EXPECT_EQ(std::move(task).join().error().kind, core::runtime::JoinError::Kind::aborted);
  // Two requests were finished before the abort and two waits were announced, which gives two
  // records, two journal entries and two events.
  EXPECT_EQ(traces.size(), 2u);
  EXPECT_EQ(journal_entries(peer).size(), 2u);
  EXPECT_EQ(delivery->delivered().size(), 2u);
}

// Single exchanges against the scripted test server.
class AgentLlmExchange : public ::testing::Test {
 protected:
  // A provider of this test whose calls end after one second.
  static inline const ai::LanguageModelProvider kQuickProvider{.id = "quick_test", .model_call_timeout_secs = 1};
  // Registered before the server and the runtime are built, and removed after both, since members
  // are destroyed in reverse order. The provider therefore stays known for as long as the runtime
  // exists.
  ai::LanguageModelProviderRegistration quick{kQuickProvider};
  test::HttpTestServer server;
  core::runtime::Runtime runtime{test::two_workers()};
  std::vector<LlmCallTrace> traces;
  std::vector<Value> messages = {{{"role", "user"}, {"content", "hi"}}};

  // Makes one exchange without the retry loop, so the attempt number is set by hand. The base
  // defaults to the fixture's server; a caller passes another to reach a closed port.
  Result<ModelAnswer> exchange(const char* provider = "quick_test", std::optional<std::string> base = {}) {
    const LlmRequest request{.messages = messages, .base_url = base.value_or(server.url("/v1")), .model = "m",
                             .provider = provider, .api_key = std::string("sk-test-secret")};
    const LlmTraceContext trace{.phase = "agent_loop", .iteration = 1, .attempt = 1, .llm_call_traces = &traces};
    return run(runtime, [&] { return send_llm_request(&trace, request); });
  }
};

TEST_F(AgentLlmExchange, FailuresHaveTheirTextsAndRecords) {
  // The temporary server is gone at the end of this statement and just its address is kept, so a
  // connection to it is refused.
  const std::string closed = test::HttpTestServer().url("/v1");
  struct Case {
    const char* name;
    std::optional<test::HttpReply> reply;  // scripted in order before the first exchange
    std::string base;
    std::string error_prefix;          // the whole error when `exact`
    bool exact;
    std::optional<std::uint16_t> status;
    std::optional<std::string> traced_body;  // compact JSON of the record's response body
    std::optional<std::uint64_t> retry_after_ms;
  };
  test::HttpReply stalled = test::HttpReply::chunked({R"({"choices":)", "[]}"});
  // The first chunk is sent and the second held back, so the head and part of the body arrive and
  // then nothing more. The provider's limit of one second ends the exchange.
  stalled.hold_at = 1;
  // The same stall under an error status: the status is reported with nothing after the colon, and
  // the part already received is not used.
  test::HttpReply unreadable_500 = test::HttpReply::chunked({"partial", "rest"});
  unreadable_500.status = 500;
  unreadable_500.hold_at = 1;
  test::HttpReply reset_after_head = test::HttpReply::chunked({R"({"choices":)", "[]}"});
  reset_after_head.reset_at = 1;
  test::HttpReply dated_429 = test::HttpReply::json(R"({"error":"slow down"})", 429);
  // The hint is read as a number of seconds. A date gives neither a recorded wait nor a suffix on
  // the error text.
  dated_429.headers.push_back({"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"});
  test::HttpReply hinted_429 = test::HttpReply::json(R"({"error":"slow down, sk-live-abc123"})", 429);
  hinted_429.headers.push_back({"Retry-After", "120"});
  // For the hint of 120 s the record holds the capped 60000 ms while the error text keeps the
  // server's 120. The key in that body is masked in both places, but in different forms. A body
  // that is no JSON is recorded under "raw", and an empty one leaves no body in the record.
  const std::vector<Case> cases = {
      {"connection refused", std::nullopt, closed, "Agent LLM request failed: error trying to connect", false, {}, {}, {}},
      {"a 200 with plain text", test::HttpReply::text("all good"), "",
       "Response parse error: ", false, 200, R"({"raw":"all good"})", {}},
      {"a 200 with an empty body", test::HttpReply::json(""), "", "Response parse error: ", false, 200, {}, {}},
      {"a 500 whose body cannot be read", unreadable_500, "", "API error 500 Internal Server Error: ", true, 500, {}, {}},
      {"a reset after the head", reset_after_head, "", "Response read error: ", false, 200, {}, {}},
      // Held until the end: the server lets held replies go only once.
      {"a stalled body reaches the limit", stalled, "", "Response read error: operation timed out", false, 200, {}, {}},
      {"a retry-after date is no hint", dated_429, "", R"(API error 429 Too Many Requests: {"error":"slow down"})",
       true, 429, R"({"error":"slow down"})", {}},
      {"a retry-after of 120 s", hinted_429, "",
       R"(API error 429 Too Many Requests: {"error":"slow down, sk-***"} [retry-after:120])", true, 429,
       R"({"error":"slow down, ***REDACTED***"})", 60000},
      {"a status without a phrase", test::HttpReply::json("{}", 529), "", "API error 529 <unknown status code>: {}",
       true, 529, "{}", {}},
  };
  // The replies are queued in the order of the cases and used up one per exchange. The refused
  // connection has no reply and never reaches the server, so it does not shift the others.
  for (const auto& c : cases) {
    if (c.reply) server.on("POST", "/v1/chat/completions", *c.reply);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    traces.clear();
    const auto result = exchange("quick_test", c.base.empty() ? std::nullopt : std::optional(c.base));
    ASSERT_FALSE(result);
    if (c.exact) {
      EXPECT_EQ(result.error(), c.error_prefix);
    } else {
      EXPECT_THAT(result.error(), ::testing::StartsWith(c.error_prefix));
    }
    // The address must not appear in an error text, which would otherwise show where the request
    // went.
    EXPECT_THAT(result.error(), Not(HasSubstr("http://")));
    ASSERT_EQ(traces.size(), 1u);
    const LlmCallTrace& record = traces[0];
    EXPECT_EQ(record.status, c.status);
    EXPECT_EQ(record.response_body ? std::optional(json::write_compact(*record.response_body)) : std::nullopt, c.traced_body);
    EXPECT_EQ(record.retry_after_ms, c.retry_after_ms);
    // The record's error is the returned text after redaction, so the two may differ where the
    // text holds a secret.
    EXPECT_EQ(record.error, redact_trace_text(result.error()));
    EXPECT_EQ(record.attempt, 1u);
    EXPECT_EQ(record.provider, "quick_test");
    // The base used for the exchange decides the recorded address, so the refused connection is
    // recorded with the closed port's URL.
    EXPECT_EQ(record.url_redacted, (c.base.empty() ? server.url("/v1") : c.base) + "/chat/completions");
    EXPECT_EQ(record.request_body["messages"], Value::array({{{"content", "hi"}, {"role", "user"}}}));
  }
  server.release();
}

TEST_F(AgentLlmExchange, KeysAreSentAsConfigured) {
  server.on("POST", "/v1/chat/completions", test::HttpReply::json("{}"));
  server.on("POST", "/v1/messages", test::HttpReply::json("{}"));
  // The two keys have blanks at both ends, and the providers use different headers: a bearer token
  // for one and x-api-key for the other.
  for (const auto& [provider, key] : {std::pair{"custom_api", " spaced key "}, std::pair{"claude", " ck "}}) {
    const LlmRequest request{.messages = messages, .base_url = server.url("/v1"), .model = "m", .provider = provider,
                             .api_key = std::string(key)};
    ASSERT_TRUE(run(runtime, [&] { return send_llm_request(nullptr, request); }));
  }
  const auto requests = server.requests();
  // A header value's outer blanks are no part of it on the wire (the server
  // drops them); the blank after "Bearer " shows the key went untrimmed.
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer  spaced key");
  EXPECT_EQ(requests[1].header("x-api-key"), "ck");
  EXPECT_EQ(requests[1].header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(requests[1].header("Authorization"), "");
}

TEST_F(AgentLlmExchange, TheBytesSentAreTheGoldenBodies) {
  const auto conversation = wire_test::wire_conversation();
  const auto tools = wire_test::wire_tools();
  struct Case {
    const char* provider;
    const char* model;
    const char* path;
    const char* golden;
  };
  const Case cases[] = {
      {"openai", "gpt-5.4", "/v1/responses", "responses_gpt-5.4.json"},
      {"claude", "claude-sonnet-4-5", "/v1/messages", "anthropic_claude-sonnet-4-5.json"},
      {"gemini", "gemini-2.5-flash", "/v1/models/gemini-2.5-flash:generateContent", "gemini_gemini-2.5-flash.json"},
      {"minimax", "MiniMax-M3", "/v1/chat/completions", "chat_minimax_m3.json"},
  };
  for (const auto& c : cases) {
    // An empty object is enough as the answer, because the test looks at the request and the
    // exchange accepts it as a success.
    server.on("POST", c.path, test::HttpReply::json("{}"));
    const LlmRequest request{.messages = conversation, .tool_definitions = tools, .base_url = server.url("/v1"),
                             .model = c.model, .provider = c.provider, .api_key = std::string("k")};
    ASSERT_TRUE(run(runtime, [&] { return send_llm_request(nullptr, request); })) << c.provider;
    // The golden value is written out compactly and compared as text, so key order, spacing and
    // number forms count here, which a comparison of JSON values would not show.
    EXPECT_EQ(server.requests().back().body, json::write_compact(golden(c.golden))) << c.provider;
  }
  // Index 2 is the Gemini row, the third of the cases. The key travels as a query parameter of the
  // target.
  EXPECT_EQ(server.requests()[2].target, "/v1/models/gemini-2.5-flash:generateContent?key=k");
}

TEST_F(AgentLlmExchange, FailuresThatNoWaitMendsAreReturnedAtOnce) {
  // Each body contains something that a loose search could take for a passing failure: the word
  // "timeout", the digits 502 inside "req_7f5029c1", and 500 inside "2500 px". None of them may
  // cause a retry.
  const char* const bodies[][2] = {
      {"400", R"({"error":{"message":"This model's maximum context length is 8192 tokens; request timeout risk"}})"},
      {"401", R"({"error":{"message":"Invalid key","request_id":"req_7f5029c1"}})"},
      {"400", R"({"error":{"message":"image exceeds 2500 px"}})"},
  };
  for (const auto& [status, body] : bodies) {
    server.on("POST", "/v1/chat/completions", test::HttpReply::json(body, std::stoi(status)));
  }
  // The requests add up over the rounds, so k + 1 after round k means one request for each
  // failure. The null event bus is allowed, as no retry has to be announced.
  for (std::size_t k = 0; k < 3; ++k) {
    const LlmRequest request{.messages = messages, .base_url = server.url("/v1"), .model = "m", .provider = "custom_api"};
    const auto answer = run(runtime, [&] {
      return send_llm_request_with_retry(std::nullopt, request, nullptr, AgentProfile::assistant_chat, std::nullopt);
    });
    ASSERT_FALSE(answer);
    EXPECT_THAT(answer.error(), HasSubstr(bodies[k][1]));
    EXPECT_EQ(server.requests().size(), k + 1);
  }
  // The same digits decide differently by position: 502 inside an identifier is ignored, but as
  // the status after "API error" it allows a retry, and so does 529.
  EXPECT_FALSE(is_retryable_llm_error("API error 401 Unauthorized: req_7f5029c1"));
  EXPECT_TRUE(is_retryable_llm_error("API error 502 Bad Gateway: "));
  EXPECT_TRUE(is_retryable_llm_error("API error 529 <unknown status code>: "));
}

TEST_F(AgentLlmExchange, RetryAfterHintsSetTheWaitOnTheVirtualClock) {
  core::runtime::Runtime virtual_runtime{{.worker_threads = 0, .virtual_time = true}};
  log::Capture capture;
  // The server's hint replaces the growing delay: 5 seconds give 5000 ms, while 120 seconds are
  // cut to the limit of 60000 ms.
  for (const auto& [hint, wait_ms] : {std::pair{"5", 5000}, std::pair{"120", 60000}}) {
    SCOPED_TRACE(hint);
    // A new server for each hint lets the request counts start from zero in both rounds.
    test::HttpTestServer hinting;
    test::HttpReply busy = test::HttpReply::json(R"({"error":"slow"})", 429);
    busy.headers.push_back({"Retry-After", hint});
    hinting.on("POST", "/v1/chat/completions", busy);
    hinting.on("POST", "/v1/chat/completions", test::HttpReply::json(R"({"choices":[{"message":{"content":"ok"}}]})"));
    traces.clear();
    auto delivery = std::make_shared<test::FakeEventDelivery>(std::vector<std::string>{"main"});
    core::EventBus bus{delivery};
    LlmRequest request{.messages = messages, .base_url = hinting.url("/v1"), .model = "m", .provider = "deepseek"};
    LlmTraceContext trace{.phase = "agent_loop", .llm_call_traces = &traces};
    auto task = virtual_runtime.spawn(send_llm_request_with_retry(trace, request, &bus, AgentProfile::voice_assistant, std::nullopt));
    // The capture spans both rounds, but the line looked for contains the delay, so the 5000 ms
    // line of the first round cannot satisfy the second.
    virtual_runtime.drive_until([&] { return !lines_starting(capture, fmt::format("[Agent LLM] Retry 1/3, delay {}ms", wait_ms)).empty(); });
    // One millisecond before the end of the wait there must still be a single request. The last
    // millisecond then releases the second one, which pins the wait exactly.
    virtual_runtime.advance(std::chrono::milliseconds(wait_ms - 1));
    virtual_runtime.run_until_idle();
    EXPECT_EQ(hinting.requests().size(), 1u);
    virtual_runtime.advance(1ms);
    virtual_runtime.drive_until([&] { return task.is_finished(); });
    ASSERT_TRUE(std::move(task).join().value());
    EXPECT_EQ(hinting.requests().size(), 2u);
    ASSERT_EQ(traces.size(), 2u);
    // The record holds the capped hint in milliseconds: min(5, 60) * 1000 = 5000 and min(120, 60)
    // * 1000 = 60000.
    EXPECT_EQ(traces[0].retry_after_ms, std::min(std::stoull(hint), 60ull) * 1000);
    // The front end hears the rate limit and the server's wait.
    const std::string retrying = R"({"profile":"voice_assistant","retry":{"attempt":1,"delay_ms":)" +
                                 std::to_string(wait_ms) +
                                 R"(,"max_retries":3,"reason":"rate_limited"},"status":"retrying","type":"status_change"})";
    EXPECT_EQ(delivery->delivered(), (std::vector<test::DeliveredEvent>{{"main", "agent-event", retrying}}));
  }
}

TEST_F(AgentLlmExchange, TheGeminiKeyStaysOutOfEveryLineTextAndRecord) {
  constexpr std::string_view kKey = "AIzaSyDummyGeminiKey0000";
  log::Capture capture;
  server.on("POST", "/v1beta/models/gemini-2.5-flash:generateContent", test::HttpReply::json("{}"));
  const std::string closed = test::HttpTestServer().url("/v1beta");
  // One exchange succeeds and one is refused, so the key is looked for both on the ordinary path
  // and in the text of a connection error.
  for (const std::string& base : {server.url("/v1beta"), closed}) {
    const LlmRequest request{.messages = messages, .base_url = base, .model = "gemini-2.5-flash", .provider = "gemini",
                             .api_key = std::string(kKey)};
    const LlmTraceContext trace{.phase = "agent_loop", .llm_call_traces = &traces};
    const auto answer = run(runtime, [&] { return send_llm_request(&trace, request); });
    if (!answer) {
      EXPECT_THAT(answer.error(), Not(HasSubstr(kKey)));
    }
  }
  // The real key has to be on the wire; the masking applies to what is logged, returned and
  // recorded.
  EXPECT_EQ(server.requests().at(0).target, "/v1beta/models/gemini-2.5-flash:generateContent?key=" + std::string(kKey));
  ASSERT_EQ(traces.size(), 2u);
  for (const auto& record : traces) {
    EXPECT_THAT(record.url_redacted, HasSubstr("?key=***REDACTED***"));
    EXPECT_THAT(record.error.value_or(""), Not(HasSubstr(kKey)));
  }
  const auto url_lines = lines_starting(capture, "[Agent LLM] Request URL: ");
  ASSERT_EQ(url_lines.size(), 2u);
  EXPECT_THAT(url_lines[0], HasSubstr("?key=***REDACTED***"));
  // This goes over every captured line, not just the URL lines, so a new log line that prints the
  // key would be found too.
  for (const auto& line : capture.messages()) EXPECT_THAT(line, Not(HasSubstr(kKey)));
}

TEST_F(AgentLlmExchange, AbortingDuringAStalledBodyRecordsNothing) {
  test::HttpReply stalled = test::HttpReply::chunked({R"({"choices":)", "[]}"});
  stalled.hold_at = 1;
  server.on("POST", "/v1/chat/completions", stalled);
  // The second reply waits in the queue for the exchange after the abort.
  server.on("POST", "/v1/chat/completions", test::HttpReply::json(R"({"choices":[{"message":{"content":"ok"}}]})"));
  const LlmRequest request{.messages = messages, .base_url = server.url("/v1"), .model = "m", .provider = "deepseek"};
  const LlmTraceContext trace{.phase = "agent_loop", .llm_call_traces = &traces};
  auto task = runtime.spawn([&] { return send_llm_request(&trace, request); });
  // The abort must come after the request has reached the server. Aborted earlier, the exchange
  // could leave the stalled reply in the queue, and the next request would get it.
  ASSERT_TRUE(server.wait_for_requests(1));
  task.abort();
  EXPECT_EQ(std::move(task).join().error().kind, core::runtime::JoinError::Kind::aborted);
  // A record is written when an exchange ends by itself, with an answer or an error; an aborted
  // one leaves none. The single record at the end therefore belongs to the second exchange.
  EXPECT_TRUE(traces.empty());
  // The client goes on serving: the aborted transfer left its pool.
  const auto next = run(runtime, [&] { return send_llm_request(&trace, request); });
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(extract_agent_response_text(*next), "ok");
  EXPECT_EQ(traces.size(), 1u);
  server.release();
}

}  // namespace
}  // namespace orvane::agent
