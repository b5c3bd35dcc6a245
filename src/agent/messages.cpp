#include "agent/messages.h"

#include <fmt/format.h>

#include "agent_records/log_target.h"
#include "agent_records/run_records_json.h"
#include "agent/wire/tool_schema.h"
#include "core/siphash.h"
#include "core/text.h"
#include "json/read_write.h"
#include "json/record_table.h"
#include "log/log.h"

namespace orvane::agent {

using json::Value;

namespace messages {

std::vector<const ContextImage*> images_with_data(std::span<const ContextImage> images) {
  std::vector<const ContextImage*> kept;
  for (const ContextImage& image : images) {
    if (!core::is_blank(image.data)) kept.push_back(&image);
  }
  return kept;
}

Value text_part(std::string text) { return Value{{"type", "text"}, {"text", std::move(text)}}; }

Value image_part(std::string_view mime, std::string_view base64) {
  return Value{{"type", "image_url"}, {"image_url", {{"url", fmt::format("data:{};base64,{}", mime, base64)}}}};
}

Value parts_with_images(std::string text, const std::vector<const ContextImage*>& images) {
  Value parts = Value::array({text_part(std::move(text))});
  for (const ContextImage* image : images) parts.push_back(image_part("image/jpeg", image->data));
  return parts;
}

// The part of an object holding a string "image_base64"; none otherwise.
std::optional<Value> image_of(const Value& holder) {
  const std::string* base64 = json::find_string(holder, "image_base64");
  if (base64 == nullptr) return std::nullopt;
  const std::string* mime = json::find_string(holder, "mime");
  return image_part(mime != nullptr ? std::string_view(*mime) : std::string_view("image/jpeg"), *base64);
}

std::string_view finish_note(std::string_view reason) {
  if (reason == kFinishNudgeTokens) {
    return "[system note: the context window is nearly full. On your NEXT turn, stop calling tools and either "
           "return your final answer as plain text, or call respond() to wrap up.]";
  }
  if (reason == kFinishNudgeIterations) {
    return "[system note: you are running out of iterations. On your NEXT turn, stop calling tools and either "
           "return your final answer as plain text, or call respond() to wrap up.]";
  }
  return {};
}

}  // namespace messages

Value user_message_with_images(std::string_view text, std::span<const ContextImage> images) {
  const auto kept = messages::images_with_data(images);
  if (kept.empty()) return Value(std::string(text));
  return messages::parts_with_images(std::string(text), kept);
}

Value user_message_with_visual_context(std::string_view text, std::span<const ContextImage> images) {
  const auto kept = messages::images_with_data(images);
  if (kept.empty()) return Value(std::string(text));
  std::string wrapped = fmt::format("用户指令：\n{}\n\n视觉上下文：\n", text);
  if (kept.size() == 1) {
    wrapped += "图片 1：当前屏幕，作为主要依据。";
  } else {
    wrapped += "图片 1 是当前屏幕，作为主要依据。\n如果多张图片之间存在冲突，以当前截图和用户指令为准。";
    for (std::size_t i = 0; i < kept.size(); ++i) wrapped += fmt::format("\n图片 {}：{}", i + 1, kept[i]->label);
  }
  return messages::parts_with_images(std::move(wrapped), kept);
}

std::string user_message_text(const Value& content, std::string_view fallback) {
  if (content.is_string()) return content.get<std::string>();
  if (content.is_array()) {
    for (const Value& part : content) {
      const std::string* type = json::find_string(part, "type");
      const std::string* text = json::find_string(part, "text");
      if (type != nullptr && *type == "text" && text != nullptr) return *text;
    }
  }
  return std::string(fallback);
}

Value tool_result_content(const ToolResult& result) {
  if (!result.data) return Value(result.output);
  const Value& data = *result.data;
  Value parts = Value::array({messages::text_part(result.output)});
  if (const Value* images = json::find_member(data, "images"); images != nullptr && images->is_array()) {
    for (const Value& image : *images) {
      if (auto part = messages::image_of(image)) parts.push_back(std::move(*part));
    }
    if (parts.size() > 1) return parts;
  }
  if (auto part = messages::image_of(data)) {
    parts.push_back(std::move(*part));
    return parts;
  }
  return Value(result.output);
}

Value tool_result_message(const ToolCall& call, Value content) {
  Value message{{"role", "tool"}, {"tool_call_id", call.id}, {"tool_name", call.name}, {"content", std::move(content)}};
  if (call.provider_metadata) message["provider_metadata"] = *call.provider_metadata;
  return message;
}

std::vector<std::string> tool_result_image_paths(const ToolResult& result) {
  std::vector<std::string> paths;
  if (!result.data) return paths;
  const Value& data = *result.data;
  if (const std::string* path = json::find_string(data, "screenshot_path")) paths.push_back(*path);
  if (const Value* listed = json::find_member(data, "screenshot_paths"); listed != nullptr && listed->is_array()) {
    for (const Value& path : *listed) {
      if (path.is_string()) paths.push_back(path.get<std::string>());
    }
  }
  if (const Value* images = json::find_member(data, "images"); images != nullptr && images->is_array()) {
    for (const Value& image : *images) {
      if (const std::string* path = json::find_string(image, "screenshot_path")) paths.push_back(*path);
    }
  }
  return paths;
}

Value replay_tool_calls_json(std::span<const ToolCall> calls) {
  Value replayed = Value::array();
  for (Value& item : attach_thought_signatures(calls)) replayed.push_back(std::move(item));
  return replayed;
}

void assistant_text_message(std::vector<Value>& messages, std::string text) {
  messages.push_back(Value{{"role", "assistant"}, {"content", std::move(text)}});
}

std::uint64_t hash_tool_arguments(const Value& arguments) {
  core::SipHasher13 hasher;
  std::string text;
  try {
    text = arguments.dump(-1, ' ', false, Value::error_handler_t::strict);
  } catch (const Value::exception&) {
    text.clear();  // not writable (invalid UTF-8): hashed as the empty text
  }
  hasher.write(text);
  hasher.write_byte(0xFF);
  return hasher.finish();
}

std::optional<std::string> detect_runaway_loop(std::span<const ToolCallFingerprint> fingerprints) {
  if (fingerprints.size() < 3) return std::nullopt;
  const ToolCallFingerprint& last = fingerprints.back();
  std::size_t identical = 0;
  std::size_t same_tool = 0;
  bool still_identical = true;
  for (auto entry = fingerprints.rbegin(); entry != fingerprints.rend() && entry->tool_name == last.tool_name; ++entry) {
    ++same_tool;
    still_identical = still_identical && entry->argument_hash == last.argument_hash;
    if (still_identical) ++identical;
  }
  if (identical >= 3) {
    return fmt::format("Runaway loop detected: tool '{}' called {} times with identical arguments. Aborting.",
                       last.tool_name, identical);
  }
  if (fingerprints.size() >= 5 && same_tool >= 5) {
    log::warn(kLogTarget, "[Agent] Tool '{}' called {} times consecutively (different args). Possible loop.",
              last.tool_name, same_tool);
  }
  return std::nullopt;
}

bool finish_nudge_message(std::vector<Value>& messages, std::string_view reason) {
  const std::string_view note = messages::finish_note(reason);
  if (note.empty()) return false;
  for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
    const std::string* role = json::find_string(*message, "role");
    if (role == nullptr || *role != "tool") continue;
    auto content = message->find("content");
    if (content == message->end()) return false;
    if (content->is_string()) {
      content->get_ref<std::string&>().append("\n\n").append(note);
      return true;
    }
    if (content->is_array()) {
      content->push_back(messages::text_part(std::string(note)));
      return true;
    }
    return false;
  }
  return false;
}

std::string_view respond_output_mode_name(RespondOutputMode mode) { return json::enum_name(mode); }

std::string_view respond_output_mode_log_name(RespondOutputMode mode) {
  switch (mode) {
    case RespondOutputMode::paste_at_cursor: return "PasteAtCursor";
    case RespondOutputMode::reply_bundle: return "ReplyBundle";
    case RespondOutputMode::notify: return "Notify";
    case RespondOutputMode::notify_warning: return "NotifyWarning";
    case RespondOutputMode::notify_error: return "NotifyError";
  }
  return "PasteAtCursor";
}

Value respond_output_mode_value(RespondOutputMode mode) { return Value(std::string(respond_output_mode_name(mode))); }

}  // namespace orvane::agent
