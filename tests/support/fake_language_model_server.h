#pragma once
// A scripted language-model service on 127.0.0.1 for correction and chat
// tests: it speaks Chat Completions, the Responses API, Anthropic Messages,
// Gemini generateContent, Ollama's native chat, and the maker's account
// service (its signed chat endpoint and the member organiser), and can answer
// with a tool call, plain text, a content refusal, an error status, a slow
// head, a stalled body or a reset. Replies are queued per wire as on
// HttpTestServer (the last one repeats).
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

enum class LmWire {
  chat_completions,
  responses,
  anthropic_messages,
  gemini,
  ollama_chat,      // "/api/chat": the reply's "message" with Ollama's token counters
  orvane_chat,      // the account service's "/v1/chat/completions": its envelope and `text_correction` tool
  member_organize,  // the account service's "/model/voice-input-organize": {"text", "usage"}
};

class FakeLanguageModelServer {
 public:
  // The model whose generateContent path the Gemini replies answer.
  explicit FakeLanguageModelServer(std::string gemini_model = "gemini-3.5-flash");

  // "http://127.0.0.1:<port>/v1"; Gemini lives under "/v1beta", Ollama and
  // the account service at the root.
  std::string base_url() const;
  std::string root_url() const;
  std::string gemini_base_url() const;
  // The full URL of a wire's endpoint ("/v1/chat/completions" ...).
  std::string url(LmWire wire) const;

  // Queues one reply on the wire's endpoint.
  void reply(LmWire wire, HttpReply reply);
  // The structured answer through return_correction, in the wire's form.
  void answer_tool_call(LmWire wire, std::string_view text, std::string_view status = "ok",
                        std::string_view reason = {});
  // A plain-text answer.
  void answer_text(LmWire wire, std::string_view text);
  // The wire's own sign of a refused content (a content_filter finish, a
  // refusal part, a SAFETY finish).
  void answer_filtered(LmWire wire);

  // The reply bodies themselves, for tests that change them first.
  static std::string tool_call_body(LmWire wire, std::string_view text, std::string_view status = "ok",
                                    std::string_view reason = {});
  static std::string text_body(LmWire wire, std::string_view text);
  static std::string filtered_body(LmWire wire);

  // A streamed answer (server-sent events of `events`' data, in order),
  // cut into HTTP chunks at the byte offsets `split_at` of the whole stream
  // (none: one chunk per event), `delay` before each chunk after the first,
  // and held after `hold_at` chunks until http().release().
  struct StreamScript {
    std::vector<std::string> events;
    std::vector<std::size_t> split_at{};
    std::chrono::milliseconds delay{0};
    std::optional<std::size_t> hold_at{};
  };
  static HttpReply streamed(const StreamScript& script);
  void stream(LmWire wire, const StreamScript& script);
  // The event data of streamed answers: Chat Completions chunks (reasoning
  // first, then the text, a finish reason, the usage and "[DONE]"; a call
  // instead of a text when `tool` is given) and Responses events (through
  // "response.completed").
  struct StreamedCall {
    std::string id, name, arguments;
  };
  static std::vector<std::string> chat_completions_events(std::string_view text, std::string_view reasoning = {},
                                                          std::optional<StreamedCall> tool = std::nullopt);
  static std::vector<std::string> responses_events(std::string_view text, std::optional<StreamedCall> tool = std::nullopt);

  // Refuses, with a 401 and the service's words, every signed request to the
  // account service's chat endpoint whose X-Signature is not the HMAC-SHA256
  // under `signing_key` of "POST", the path, the bearer key, X-Timestamp,
  // X-Nonce and the body, joined by line feeds.
  void require_signature(std::string signing_key);

  // Replies for the transport's failures.
  static HttpReply slow_head(std::string body, std::chrono::milliseconds delay);
  // The head and the first bytes of `body`, then nothing until release().
  static HttpReply stalled_body(const std::string& body);

  std::vector<RecordedRequest> requests() const { return http_.requests(); }
  HttpTestServer& http() { return http_; }

 private:
  std::string path(LmWire wire) const;

  std::string gemini_model_;
  HttpTestServer http_;
};

}  // namespace orvane::test
