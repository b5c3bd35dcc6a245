/*
 * Converts stored messages to Chat Completions shaped JSON and flattens such JSON into prompt
 * text. A user message can split into several request messages, tool results first; an assistant
 * message gives one, or none when it carries an error. Calls with a runtime-approved id travel as
 * plain text on both the call and the result side, so both conversions must apply the same id
 * test. The remaining functions label attachments, split tool output into blocks, extend the
 * system message, and show and store a tool-free reply.
 */
#include "chat/to_wire.h"

#include "agent/tool_titles.h"
#include "ai/providers/provider_registry.h"
#include "chat/events.h"
#include "chat/session_store.h"
#include "chat/stored_images.h"
#include "core/base64.h"
#include "core/text.h"
#include "core/uuid.h"
#include "json/read_write.h"

namespace orvane::chat {

namespace to_wire {

using orvane::json::Value;

constexpr std::string_view kRuntimeApprovedPrefix = "runtime_approved_";

// The prefix is 17 characters long, so an id consisting of the prefix alone already qualifies.
bool is_runtime_approved(std::string_view id) { return id.size() >= 17 && id.starts_with(kRuntimeApprovedPrefix); }

// Serialising throws on strings that are not valid UTF-8. The fallback then stands in, so one bad
// value does not abort the conversion of the whole conversation.
std::string compact_or(const Value& value, std::string fallback) {
  try {
    return value.dump();
  } catch (const std::exception&) {
    return fallback;
  }
}

// Builds a data URL. Inline data is already base64 and is used as it stands, while a stored file
// is read and encoded. Only a stored file can give an empty result, when it cannot be read.
std::optional<std::string> image_url(const ImageSource& source, const std::filesystem::path& config_dir) {
  if (const auto* inline_image = std::get_if<Base64ImageSource>(&source)) {
    return "data:" + inline_image->media_type + ";base64," + inline_image->data;
  }
  const auto& file = std::get<PathImageSource>(source);
  auto bytes = read_stored_image(config_dir, file.path);
  if (!bytes) return std::nullopt;
  return "data:" + file.media_type + ";base64," + core::base64_encode(*bytes);
}

// The name and metadata are added only when the id is among the earlier calls. The map holds plain
// pointers, so the messages owning those calls must outlive the conversion.
Value tool_message(const ToolResultBlock& result, std::string content, const EarlierToolCalls& earlier_calls) {
  Value message = {{"role", "tool"}, {"tool_call_id", result.tool_use_id}, {"content", std::move(content)}};
  if (const auto call = earlier_calls.find(result.tool_use_id); call != earlier_calls.end()) {
    message["tool_name"] = call->second->name;
    if (call->second->provider_metadata) message["provider_metadata"] = *call->second->provider_metadata;
  }
  return message;
}

// Tool results go straight to the output while text and images wait in one list, so results come
// first even when stored later. Chat Completions wants tool messages directly behind the assistant
// message that made the calls. Blocks text, result, image thus give a tool message, then one user
// message with two parts.
std::vector<Value> user_to_wire(const ChatMessage& message, const std::filesystem::path& config_dir,
                                const EarlierToolCalls& earlier_calls) {
  Value parts = Value::array();
  std::vector<Value> out;
  for (const auto& block : message.content) {
    if (const auto* text = std::get_if<TextBlock>(&block)) {
      parts.push_back({{"type", "text"}, {"text", text->text}});
    } else if (const auto* image = std::get_if<ImageBlock>(&block)) {
      if (auto url = image_url(image->source, config_dir)) {
        parts.push_back({{"type", "image_url"}, {"image_url", {{"url", std::move(*url)}}}});
      }
    } else if (const auto* result = std::get_if<ToolResultBlock>(&block)) {
      // A string goes out verbatim; serialising it would add quotes and escapes.
      const std::string text = result->content.is_string() ? result->content.get<std::string>() : compact_or(result->content, "");
      const std::string prefix = result->is_error.value_or(false) ? "[Error] " : "";
      // The matching call leaves assistant_to_wire as text, not under "tool_calls". A tool message
      // here would therefore answer an id that the request does not contain.
      if (is_runtime_approved(result->tool_use_id)) {
        parts.push_back({{"type", "text"},
                         {"text", "[RUNTIME TOOL RESULT — the approved call has already finished]\n" + prefix + text}});
      } else {
        out.push_back(tool_message(*result, prefix + text, earlier_calls));
      }
    }
  }
  // A message holding only tool results adds no empty user message. One holding only unreadable
  // images yields nothing at all.
  if (!parts.empty()) {
    // A single text part is sent as a bare string; a lone image or several parts keep the array
    // form.
    Value content = parts.size() == 1 && parts[0]["type"] == "text" ? parts[0]["text"] : parts;
    out.push_back({{"role", "user"}, {"content", std::move(content)}});
  }
  return out;
}

// The arguments are JSON text inside a string, as Chat Completions expects, not a nested object.
// Input that cannot be serialised is sent as "{}".
Value tool_call_item(const ToolUseBlock& call) {
  Value item = {{"id", call.id},
                {"type", "function"},
                {"function", {{"name", call.name}, {"arguments", compact_or(call.input, "{}")}}}};
  if (call.provider_metadata) {
    item["provider_metadata"] = *call.provider_metadata;
    const Value::json_pointer signature("/gemini/thoughtSignature");
    // Existence is tested first because reading a missing path through at() throws. The signature
    // is repeated under "extra_content" in addition to the complete metadata, and only when it is
    // a string.
    if (call.provider_metadata->contains(signature) && call.provider_metadata->at(signature).is_string()) {
      item["extra_content"] = {{"thought_signature", call.provider_metadata->at(signature)}};
    }
  }
  return item;
}

// Reasoning goes back only to the model family that wrote it, in the Chat
// Completions form that carries it.
bool replays_reasoning(const ChatMessage& message, std::string_view provider_id, bool has_tool_calls) {
  // A message with no recorded provider never replays its reasoning.
  if (!message.provider || *message.provider != provider_id) return false;
  const ai::LanguageModelProvider& entry = ai::wire_provider(provider_id);
  if (entry.wire != ai::WireFormat::chat_completions || entry.codex_home != ai::CodexHome::none) return false;
  // Kinds flagged deepseek_tool_turns get reasoning back only on messages that carry tool calls;
  // the others get it on every message that passed the tests above.
  return !entry.deepseek_tool_turns || has_tool_calls;
}

// Text blocks are joined without a separator, and so are reasoning blocks; their position relative
// to the calls is lost. Text, reasoning and calls each end up in their own field of one message.
Value assistant_to_wire(const ChatMessage& message, std::string_view provider_id) {
  std::string text;
  std::string reasoning;
  Value calls = Value::array();
  bool has_text = false;
  for (const auto& block : message.content) {
    if (const auto* piece = std::get_if<TextBlock>(&block)) {
      text += piece->text;
      // Set even for an empty block, so that content becomes "" and not null.
      has_text = true;
    } else if (const auto* thought = std::get_if<ReasoningBlock>(&block)) {
      reasoning += thought->text;
    } else if (const auto* call = std::get_if<ToolUseBlock>(&block)) {
      // Runtime-approved calls become part of the text and do not count as tool calls below,
      // neither for the content value nor for replaying reasoning.
      if (is_runtime_approved(call->id)) {
        text += "[RUNTIME TOOL CALL — already approved and executed]\ntool: " + call->name +
                "\narguments: " + compact_or(call->input, "{}");
        has_text = true;
      } else {
        calls.push_back(tool_call_item(*call));
      }
    }
  }
  // Looks for a block, not for reasoning text, so an empty reasoning block can still be sent as an
  // empty "reasoning_content".
  const bool has_reasoning = std::any_of(message.content.begin(), message.content.end(),
                                         [](const ContentBlock& b) { return std::holds_alternative<ReasoningBlock>(b); });
  Value out = {{"role", "assistant"}};
  if (has_text) {
    out["content"] = std::move(text);
  } else {
    // Without text the content is null, except that a deepseek_tool_turns kind with tool calls
    // gets an empty string.
    out["content"] = !calls.empty() && ai::wire_provider(provider_id).deepseek_tool_turns ? Value("") : Value(nullptr);
  }
  // Has to come before the next line, which moves the calls away and would spoil the emptiness
  // test.
  if (has_reasoning && replays_reasoning(message, provider_id, !calls.empty())) out["reasoning_content"] = std::move(reasoning);
  if (!calls.empty()) out["tool_calls"] = std::move(calls);
  return out;
}

// The pieces of one neutral message for the history text.
std::vector<std::string> history_pieces(const Value& message) {
  std::vector<std::string> pieces;
  if (const Value* content = orvane::json::find_member(message, "content")) {
    if (content->is_string()) {
      pieces.push_back(content->get<std::string>());
    } else if (content->is_array()) {
      for (const Value& part : *content) {
        const Value* type = orvane::json::find_member(part, "type");
        // A part without a string type is skipped, since its type decides how it is read.
        if (!type || !type->is_string()) continue;
        if (*type == "text") {
          if (const Value* text = orvane::json::find_member(part, "text"); text && text->is_string()) {
            pieces.push_back(text->get<std::string>());
          }
        } else if (*type == "image_url" || *type == "image") {
          // The history is plain text, so an image leaves only this marker.
          pieces.emplace_back("(图片附件)");
        }
      }
    } else if (!content->is_null()) {
      // Content of another shape is serialised and cut to 2000 characters. Null, the usual content
      // of a message with only tool calls, adds nothing.
      pieces.push_back(truncate_history_text(compact_or(*content, ""), 2000));
    }
  }
  if (const Value* calls = orvane::json::find_member(message, "tool_calls"); calls && calls->is_array()) {
    for (const Value& call : *calls) {
      const Value::json_pointer name_at("/function/name");
      const Value::json_pointer arguments_at("/function/arguments");
      // A missing or non-string name becomes "tool" and such arguments become "{}", so the call
      // still shows in the history.
      const std::string name = call.contains(name_at) && call.at(name_at).is_string() ? call.at(name_at).get<std::string>() : "tool";
      const std::string arguments = call.contains(arguments_at) && call.at(arguments_at).is_string()
                                        ? call.at(arguments_at).get<std::string>()
                                        : "{}";
      // Arguments are cut call by call, so one large call does not use up the 8000 characters that
      // the whole message gets later.
      pieces.push_back("(调用工具 " + name + ": " + truncate_history_text(arguments, 1000) + ")");
    }
  }
  return pieces;
}

}  // namespace to_wire

std::vector<orvane::json::Value> chat_message_to_wire(const ChatMessage& message, std::string_view provider_id,
                                                      const std::filesystem::path& config_dir,
                                                      const EarlierToolCalls& earlier_calls) {
  if (message.role == ChatRole::user) return to_wire::user_to_wire(message, config_dir, earlier_calls);
  // A failed assistant message is left out of the request entirely; callers must accept an empty
  // list.
  if (message.error) return {};
  return {to_wire::assistant_to_wire(message, provider_id)};
}

std::string truncate_history_text(std::string_view text, std::size_t max_chars) {
  return agent::cut_title_value(text, max_chars, agent::TitleCut::characters);
}

std::string current_user_message_text(std::string_view text) {
  // A message may consist of images only; this sentence then gives the model an instruction in
  // place of blank text.
  if (core::is_blank(text)) return "用户发送了图片附件，请根据附件继续。";
  return std::string(text);
}

// With no history, or nothing but system messages, the result is the current text without
// headings; an empty list counts as only system too. Otherwise the labelled messages follow in
// order and the current text closes the prompt, uncut.
std::string build_chat_history_prompt(const std::vector<orvane::json::Value>& earlier, std::string_view current_text) {
  const bool only_system = std::all_of(earlier.begin(), earlier.end(), [](const orvane::json::Value& message) {
    const auto* role = orvane::json::find_member(message, "role");
    return role && *role == "system";
  });
  if (only_system) return current_user_message_text(current_text);
  std::string prompt = "这是聊天页同一个 session 的历史记录。请结合历史继续回答，只在需要时使用工具。\n\n# 历史\n";
  for (const auto& message : earlier) {
    const auto* role = orvane::json::find_member(message, "role");
    if (!role || !role->is_string()) continue;
    const std::string& name = role->get_ref<const std::string&>();
    const char* label = name == "user" ? "用户" : name == "assistant" ? "助手" : name == "tool" ? "工具" : nullptr;
    // System messages and unknown roles have no label and stay out of the history.
    if (!label) continue;
    const auto pieces = to_wire::history_pieces(message);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) joined += (i ? "\n" : "") + pieces[i];
    // Avoids a line with a label and nothing behind it.
    if (core::is_blank(joined)) continue;
    // The limit applies to each message after its pieces are joined, not to the whole prompt,
    // which grows with the number of messages.
    prompt += std::string(label) + ": " + truncate_history_text(joined, 8000) + "\n";
  }
  prompt += "\n# 当前用户消息\n" + current_user_message_text(current_text);
  return prompt;
}

// Labels use the position in the full list, so with a blank second attachment out of three the
// images are numbered 1 and 3. describe_chat_attachments must skip and number alike, or the text
// would name the wrong image.
std::vector<agent::ContextImage> chat_attachment_context_images(const std::vector<Attachment>& attachments) {
  std::vector<agent::ContextImage> images;
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    if (core::is_blank(attachments[i].data_base64)) continue;
    images.push_back({attachments[i].data_base64, "聊天附件 " + std::to_string(i + 1), std::nullopt});
  }
  return images;
}

std::string describe_chat_attachments(const std::vector<Attachment>& attachments) {
  std::string line;
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    if (core::is_blank(attachments[i].data_base64)) continue;
    // The lead-in depends on the line being empty, not on the index, so it also appears when the
    // first attachment is blank: a PNG in second place gives "聊天附件：聊天附件 2（image/png）".
    line += (line.empty() ? "聊天附件：" : "、") + std::string("聊天附件 ") + std::to_string(i + 1) + "（" +
            attachments[i].media_type + "）";
  }
  return line;
}

// The result block always comes first, even with empty output. Images follow only when the data
// has an "images" array; an entry without string data is skipped, and one without a string "mime"
// is taken as JPEG.
std::vector<ContentBlock> tool_output_content_blocks(const std::string& tool_use_id, const std::string& output,
                                                     const std::optional<orvane::json::Value>& data,
                                                     std::optional<bool> is_error) {
  std::vector<ContentBlock> blocks{ToolResultBlock{tool_use_id, output, is_error}};
  if (!data) return blocks;
  const auto* images = orvane::json::find_member(*data, "images");
  if (!images || !images->is_array()) return blocks;
  for (const auto& image : *images) {
    const auto* base64 = orvane::json::find_member(image, "image_base64");
    if (!base64 || !base64->is_string()) continue;
    const auto* mime = orvane::json::find_member(image, "mime");
    blocks.push_back(ImageBlock{Base64ImageSource{mime && mime->is_string() ? mime->get<std::string>() : "image/jpeg",
                                                  base64->get<std::string>()}});
  }
  return blocks;
}

// Extends the first system message only, behind a blank line. Content that is not a string counts
// as empty and is replaced. Without a system message a new one goes to the front of the list.
void append_to_system_message(std::vector<orvane::json::Value>& messages, std::string_view text) {
  for (auto& message : messages) {
    const auto* role = orvane::json::find_member(message, "role");
    if (!role || *role != "system") continue;
    const auto* content = orvane::json::find_member(message, "content");
    const std::string current = content && content->is_string() ? content->get<std::string>() : "";
    message["content"] = current + "\n\n" + std::string(text);
    return;
  }
  messages.insert(messages.begin(), orvane::json::Value{{"role", "system"}, {"content", std::string(text)}});
}

// The reply is shown before it is stored, and "done" goes out only after a successful save. On a
// failed save the caller gets the error while the session in memory already holds the message.
Result<void> finish_tool_free_reply(core::EventBus& bus, ChatSessionStore& store, ChatSession& session,
                                    const std::filesystem::path& config_dir, const std::string& provider_id,
                                    const std::string& model, const std::string& reply,
                                    const std::optional<TokenUsage>& usage) {
  emit_chat_event(bus, AssistantDeltaEvent{reply});
  ChatMessage message{core::uuid_v4(), ChatRole::assistant, {TextBlock{reply}}, provider_id, model,
                      unix_ms(store.clock()), usage, std::nullopt};
  // Copied because the message is moved into the session on the next line and the event still
  // needs its id.
  const std::string id = message.id;
  session.messages.push_back(std::move(message));
  session.updated_at = unix_ms(store.clock());
  if (auto saved = store.persist_chat_session(config_dir, session); !saved) return saved;
  // The event needs a usage value, so missing usage becomes a default one here; the stored message
  // keeps it absent.
  emit_chat_event(bus, DoneEvent{id, usage.value_or(TokenUsage{})});
  return {};
}

}  // namespace orvane::chat
