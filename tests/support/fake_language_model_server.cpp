/*
 * Builds canned language model replies for several wire formats and serves them over one HTTP
 * server. The helpers at the top wrap a message in each format's envelope; the body functions
 * choose the envelope by wire, and the answer functions script the result on that wire's path.
 * Streams are made in two steps: the event functions list bare payloads, then streamed() frames
 * them and cuts them into chunks. require_signature adds a gate that a request must pass before it
 * reaches the scripted reply.
 */
#include "support/fake_language_model_server.h"

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

namespace orvane::test {

namespace {

using nlohmann::json;

// An empty reason leaves the key out altogether, rather than sending an empty string.
json tool_arguments(std::string_view text, std::string_view status, std::string_view reason) {
  json arguments = {{"status", status}, {"text", text}};
  if (!reason.empty()) arguments["reason"] = reason;
  return arguments;
}

// Also the inner part of the account service's envelope, so a change here alters both wires. The
// usage adds up: 120 + 12 = 132.
json chat_reply(json message, std::string_view finish_reason) {
  return {{"id", "chatcmpl-1"},
          {"object", "chat.completion"},
          {"choices", json::array({{{"index", 0}, {"finish_reason", finish_reason}, {"message", std::move(message)}}})},
          {"usage", {{"prompt_tokens", 120}, {"completion_tokens", 12}, {"total_tokens", 132}}}};
}

// A Responses reply; the service itself writes "error": null on success.
json responses_reply(json output) {
  return {{"id", "resp-1"},
          {"object", "response"},
          {"status", "completed"},
          {"error", nullptr},
          {"output", std::move(output)},
          {"usage", {{"input_tokens", 120}, {"output_tokens", 12}, {"total_tokens", 132}}}};
}

// This format's usage has no total, so a client that wants one must add the two counts.
json anthropic_reply(json content, std::string_view stop_reason) {
  return {{"id", "msg-1"},
          {"type", "message"},
          {"role", "assistant"},
          {"content", std::move(content)},
          {"stop_reason", stop_reason},
          {"usage", {{"input_tokens", 120}, {"output_tokens", 12}}}};
}

// The token counts sit at the top level under their own names, not in a usage object.
json ollama_reply(json message) {
  return {{"model", "llama3.2"},
          {"done", true},
          {"message", std::move(message)},
          {"prompt_eval_count", 120},
          {"eval_count", 12}};
}

// The account service's envelope around a Chat Completions reply; the usage
// sits beside "data".
json orvane_reply(json message, std::string_view finish_reason) {
  json reply = chat_reply(std::move(message), finish_reason);
  // Copied out before the erase below, which would destroy it.
  json usage = reply["usage"];
  reply.erase("usage");
  return {{"code", 0}, {"message", "ok"}, {"data", std::move(reply)}, {"usage", std::move(usage)}};
}

json member_reply(std::string_view text) {
  return {{"text", text}, {"usage", {{"prompt_tokens", 120}, {"completion_tokens", 12}, {"total_tokens", 132}}}};
}

// Gives only the event's payload; streamed() adds the SSE framing.
std::string data_line(const json& event) { return event.dump(); }

// Writes each byte as two lowercase digits, high half first, so 0x3a becomes "3a" and the 32-byte
// digest becomes 64 characters. The case matters, because the gate compares strings exactly.
std::string hmac_sha256_hex(std::string_view key, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

json gemini_reply(json candidate) {
  return {{"candidates", json::array({std::move(candidate)})},
          {"usageMetadata", {{"promptTokenCount", 120}, {"candidatesTokenCount", 12}, {"totalTokenCount", 132}}}};
}

}  // namespace

FakeLanguageModelServer::FakeLanguageModelServer(std::string gemini_model) : gemini_model_(std::move(gemini_model)) {}

std::string FakeLanguageModelServer::base_url() const { return http_.url("/v1"); }
std::string FakeLanguageModelServer::root_url() const { return http_.url(""); }
std::string FakeLanguageModelServer::gemini_base_url() const { return http_.url("/v1beta"); }
std::string FakeLanguageModelServer::url(LmWire wire) const { return http_.url(path(wire)); }

// chat_completions and orvane_chat share one path, so replies scripted for either land on the same
// route. The Gemini path contains the model name, so the client must ask for the model given to
// the constructor.
std::string FakeLanguageModelServer::path(LmWire wire) const {
  switch (wire) {
    case LmWire::chat_completions: return "/v1/chat/completions";
    case LmWire::responses: return "/v1/responses";
    case LmWire::anthropic_messages: return "/v1/messages";
    case LmWire::gemini: return "/v1beta/models/" + gemini_model_ + ":generateContent";
    case LmWire::ollama_chat: return "/api/chat";
    case LmWire::orvane_chat: return "/v1/chat/completions";
    case LmWire::member_organize: return "/model/voice-input-organize";
  }
  return "/";
}

// The answer functions and stream() all end here, so every scripted model reply is bound to POST
// on the wire's path.
void FakeLanguageModelServer::reply(LmWire wire, HttpReply reply) { http_.on("POST", path(wire), std::move(reply)); }

void FakeLanguageModelServer::answer_tool_call(LmWire wire, std::string_view text, std::string_view status,
                                               std::string_view reason) {
  reply(wire, HttpReply::json(tool_call_body(wire, text, status, reason)));
}

void FakeLanguageModelServer::answer_text(LmWire wire, std::string_view text) {
  reply(wire, HttpReply::json(text_body(wire, text)));
}

void FakeLanguageModelServer::answer_filtered(LmWire wire) { reply(wire, HttpReply::json(filtered_body(wire))); }

// The same arguments travel in two ways: Chat Completions and Responses carry them as a string of
// JSON, which the client must parse a second time, while Anthropic, Gemini and Ollama carry them
// as a nested object.
std::string FakeLanguageModelServer::tool_call_body(LmWire wire, std::string_view text, std::string_view status,
                                                    std::string_view reason) {
  const json arguments = tool_arguments(text, status, reason);
  switch (wire) {
    case LmWire::chat_completions: {
      json call = {{"id", "call-1"},
                   {"type", "function"},
                   {"function", {{"name", "return_correction"}, {"arguments", arguments.dump()}}}};
      // The content is null, not empty, when the message consists of a tool call.
      return chat_reply({{"role", "assistant"}, {"content", nullptr}, {"tool_calls", json::array({call})}}, "tool_calls")
          .dump();
    }
    case LmWire::responses:
      return responses_reply(json::array({{{"type", "function_call"},
                                           {"call_id", "call-1"},
                                           {"name", "return_correction"},
                                           {"arguments", arguments.dump()}}}))
          .dump();
    case LmWire::anthropic_messages:
      return anthropic_reply(json::array({{{"type", "tool_use"},
                                           {"id", "toolu-1"},
                                           {"name", "return_correction"},
                                           {"input", arguments}}}),
                             "tool_use")
          .dump();
    // The finish reason is "STOP" for a function call too, so a client can tell it from plain text
    // only by the part's key.
    case LmWire::gemini:
      return gemini_reply({{"content", {{"role", "model"},
                                        {"parts", json::array({{{"functionCall",
                                                                 {{"name", "return_correction"}, {"args", arguments}}}}})}}},
                           {"finishReason", "STOP"}})
          .dump();
    case LmWire::ollama_chat:
      return ollama_reply({{"role", "assistant"},
                           {"content", ""},
                           {"tool_calls", json::array({{{"function",
                                                        {{"name", "return_correction"}, {"arguments", arguments}}}}})}})
          .dump();
    // This wire uses another tool name and argument shape: the text goes under "corrected_text"
    // with an empty error list. The status and reason parameters have no effect here.
    case LmWire::orvane_chat: {
      const json correction = {{"corrected_text", text}, {"errors", json::array()}};
      json call = {{"id", "call-1"},
                   {"type", "function"},
                   {"function", {{"name", "text_correction"}, {"arguments", correction.dump()}}}};
      return orvane_reply({{"role", "assistant"}, {"content", nullptr}, {"tool_calls", json::array({call})}},
                          "tool_calls")
          .dump();
    }
    // This wire has no tool calls, so the body equals that of text_body, and status and reason are
    // ignored.
    case LmWire::member_organize: return member_reply(text).dump();
  }
  return {};
}

// The model's answer as plain text, without the correction tool. The finish reasons differ from
// those of a tool call for Chat Completions, Anthropic and the account service, and are the same
// for Gemini.
std::string FakeLanguageModelServer::text_body(LmWire wire, std::string_view text) {
  switch (wire) {
    case LmWire::chat_completions: return chat_reply({{"role", "assistant"}, {"content", text}}, "stop").dump();
    case LmWire::responses:
      return responses_reply(json::array({{{"type", "message"},
                                           {"role", "assistant"},
                                           {"content", json::array({{{"type", "output_text"}, {"text", text}}})}}}))
          .dump();
    case LmWire::anthropic_messages:
      return anthropic_reply(json::array({{{"type", "text"}, {"text", text}}}), "end_turn").dump();
    case LmWire::gemini:
      return gemini_reply({{"content", {{"role", "model"}, {"parts", json::array({{{"text", text}}})}}},
                           {"finishReason", "STOP"}})
          .dump();
    case LmWire::ollama_chat: return ollama_reply({{"role", "assistant"}, {"content", text}}).dump();
    case LmWire::orvane_chat: return orvane_reply({{"role", "assistant"}, {"content", text}}, "stop").dump();
    case LmWire::member_organize: return member_reply(text).dump();
  }
  return {};
}

// Each wire signals a refusal in its own way: by a finish reason, by a refusal content part, by
// the tool's own status, or by a bare message.
std::string FakeLanguageModelServer::filtered_body(LmWire wire) {
  switch (wire) {
    case LmWire::chat_completions:
      return chat_reply({{"role", "assistant"}, {"content", nullptr}}, "content_filter").dump();
    case LmWire::responses:
      // The reply's status is still "completed" and its error null; only the content part's type
      // shows the refusal.
      return responses_reply(json::array({{{"type", "message"},
                                           {"role", "assistant"},
                                           {"content", json::array({{{"type", "refusal"},
                                                                     {"refusal", "I can't help with that."}}})}}}))
          .dump();
    // The refusal travels inside a normal tool call, with arguments {"reason":"content
    // policy","status":"filtered","text":""}. Ollama below does the same.
    case LmWire::anthropic_messages: return tool_call_body(wire, "", "filtered", "content policy");
    case LmWire::gemini:
      // The candidate has no "content" key at all, so a client must look at the finish reason
      // before reading parts.
      return gemini_reply({{"finishReason", "SAFETY"},
                           {"safetyRatings", json::array({{{"category", "HARM_CATEGORY_HARASSMENT"},
                                                           {"probability", "HIGH"},
                                                           {"blocked", true}}})}})
          .dump();
    case LmWire::ollama_chat: return tool_call_body(wire, "", "filtered", "content policy");
    case LmWire::orvane_chat:
      return orvane_reply({{"role", "assistant"}, {"content", nullptr}}, "content_filter").dump();
    // Holds neither "text" nor "usage", unlike this wire's normal answer.
    case LmWire::member_organize: return R"({"message":"内容不合规"})";
  }
  return {};
}

// Only POST requests to the account service's chat path are checked. As chat_completions uses the
// same path, its requests need a signature too once this is set.
void FakeLanguageModelServer::require_signature(std::string signing_key) {
  const std::string signed_path = path(LmWire::orvane_chat);
  // The key and path are captured by value, because the gate runs long after this function has
  // returned.
  http_.set_gate([signing_key = std::move(signing_key), signed_path](const RecordedRequest& request)
                     -> std::optional<HttpReply> {
    if (request.method != "POST" || request.target != signed_path) return std::nullopt;
    std::string key = request.header("Authorization");
    // Removes the 7 characters of "Bearer ", so the signed text holds the bare key. A header
    // without that prefix is used as it is.
    if (key.starts_with("Bearer ")) key.erase(0, 7);
    // Six parts joined by newlines: method, path, key, timestamp, nonce, body. The client must
    // sign them in this order with the body's exact bytes, since re-serialized JSON would give
    // another digest.
    const std::string message = "POST\n" + signed_path + "\n" + key + "\n" + request.header("X-Timestamp") + "\n" +
                                request.header("X-Nonce") + "\n" + request.body;
    if (request.header("X-Signature") == hmac_sha256_hex(signing_key, message)) return std::nullopt;
    return HttpReply::json(R"({"code":401001,"message":"签名校验失败"})", 401);
  });
}

// The body is an ordinary JSON reply; only its head is late, which lets a test exercise a wait for
// the first response bytes.
HttpReply FakeLanguageModelServer::slow_head(std::string body, std::chrono::milliseconds delay) {
  HttpReply reply = HttpReply::json(std::move(body));
  reply.head_delay = delay;
  return reply;
}

// Cuts the body in two so that there is a point in the middle to hold at. An odd length gives the
// extra byte to the second chunk: 5 bytes become 2 and 3.
HttpReply FakeLanguageModelServer::stalled_body(const std::string& body) {
  const std::size_t half = body.size() / 2;
  HttpReply reply = HttpReply::chunked({body.substr(0, half), body.substr(half)});
  reply.headers = {{"Content-Type", "application/json"}};
  reply.hold_at = 1;
  return reply;
}

// Without split offsets each event becomes one chunk. With them, the events are joined and cut at
// the given byte offsets regardless of event borders, so a test can split a line or even a
// multi-byte character across chunks.
HttpReply FakeLanguageModelServer::streamed(const StreamScript& script) {
  HttpReply reply{.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}},
                  .chunk_delay = script.delay,
                  .hold_at = script.hold_at};
  std::string whole;
  for (const auto& data : script.events) {
    // Framing happens before the join, so the split offsets count the framing bytes too, not just
    // the payloads.
    const std::string event = format_sse_event({data});
    if (script.split_at.empty()) reply.chunks.push_back(event);
    whole += event;
  }
  if (script.split_at.empty()) return reply;
  std::size_t from = 0;
  for (std::size_t offset : script.split_at) {
    // Offsets past the end are clamped. For 10 bytes and offsets 4, 4, 20 the chunks are bytes 0-3
    // and 4-9: the repeated 4 adds nothing and 20 becomes 10.
    offset = std::min(offset, whole.size());
    if (offset > from) reply.chunks.push_back(whole.substr(from, offset - from));
    // Never moves back, so an offset smaller than an earlier one is skipped and no byte is sent
    // twice.
    from = std::max(from, offset);
  }
  // Sends what follows the last offset; without it the stream would lose its tail.
  if (from < whole.size()) reply.chunks.push_back(whole.substr(from));
  return reply;
}

void FakeLanguageModelServer::stream(LmWire wire, const StreamScript& script) { reply(wire, streamed(script)); }

// Yields the events in the order reasoning, text, tool call, finish reason, usage, end marker.
// Empty text or reasoning yields no event, so with neither and no tool the list has just the last
// three.
std::vector<std::string> FakeLanguageModelServer::chat_completions_events(std::string_view text,
                                                                          std::string_view reasoning,
                                                                          std::optional<StreamedCall> tool) {
  // The finish reason defaults to null, which marks a chunk as not the last of its choice.
  auto chunk = [](json delta, json finish = nullptr) {
    return data_line({{"id", "chatcmpl-s"},
                      {"object", "chat.completion.chunk"},
                      {"choices", json::array({{{"index", 0}, {"delta", std::move(delta)}, {"finish_reason", finish}}})}});
  };
  std::vector<std::string> events;
  if (!reasoning.empty()) events.push_back(chunk({{"reasoning_content", reasoning}}));
  if (!text.empty()) events.push_back(chunk({{"content", text}}));
  if (tool) {
    // The call comes in two chunks: the first has the id, the name and empty arguments, the second
    // only the arguments. The shared index 0 is what lets the client join them.
    events.push_back(chunk({{"tool_calls", json::array({{{"index", 0},
                                                          {"id", tool->id},
                                                          {"type", "function"},
                                                          {"function", {{"name", tool->name}, {"arguments", ""}}}}})}}));
    events.push_back(chunk({{"tool_calls", json::array({{{"index", 0}, {"function", {{"arguments", tool->arguments}}}}})}}));
  }
  events.push_back(chunk(json::object(), tool ? "tool_calls" : "stop"));
  // The choices array is empty here, so a client that reads the first choice without checking
  // would fail on this chunk.
  events.push_back(data_line({{"id", "chatcmpl-s"},
                              {"choices", json::array()},
                              {"usage", {{"prompt_tokens", 120}, {"completion_tokens", 12}, {"total_tokens", 132}}}}));
  // A literal marker and not JSON, so it bypasses data_line and must be recognized before parsing.
  events.push_back("[DONE]");
  return events;
}

// Each piece is sent as a delta and also collected in output, so the closing event repeats the
// whole answer and a client may read either.
std::vector<std::string> FakeLanguageModelServer::responses_events(std::string_view text, std::optional<StreamedCall> tool) {
  std::vector<std::string> events;
  events.push_back(data_line({{"type", "response.created"}, {"response", {{"id", "resp-s"}, {"status", "in_progress"}}}}));
  json output = json::array();
  if (!text.empty()) {
    events.push_back(data_line({{"type", "response.output_text.delta"}, {"item_id", "msg_1"}, {"output_index", 0}, {"delta", text}}));
    output.push_back({{"type", "message"},
                      {"id", "msg_1"},
                      {"role", "assistant"},
                      {"content", json::array({{{"type", "output_text"}, {"text", text}}})}});
  }
  if (tool) {
    // The item is announced with empty arguments; they follow in a delta tied to it by the item id
    // "fc_1".
    json item = {{"type", "function_call"}, {"id", "fc_1"}, {"call_id", tool->id}, {"name", tool->name}, {"arguments", ""}};
    events.push_back(data_line({{"type", "response.output_item.added"}, {"output_index", 1}, {"item", item}}));
    events.push_back(data_line({{"type", "response.function_call_arguments.delta"}, {"item_id", "fc_1"}, {"output_index", 1}, {"delta", tool->arguments}}));
    // Filled in only after the announcement was serialized, so the closing event alone shows the
    // item with its full arguments.
    item["arguments"] = tool->arguments;
    output.push_back(item);
  }
  // This event ends the stream and carries the usage; unlike Chat Completions, no "[DONE]"
  // follows.
  events.push_back(data_line({{"type", "response.completed"},
                              {"response",
                               {{"id", "resp-s"},
                                {"status", "completed"},
                                {"output", output},
                                {"usage", {{"input_tokens", 120}, {"output_tokens", 12}, {"total_tokens", 132}}}}}}));
  return events;
}

}  // namespace orvane::test
