#include "net/request_log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>

#include "core/text.h"
#include "log/log.h"
#include "net/log_targets.h"
#include "net/redaction.h"

namespace orvane::net {

namespace {
constexpr std::size_t kImageLimit = 500;
constexpr std::size_t kLineLimit = 10'000;
constexpr std::size_t kKeptChars = 100;

bool looks_like_inline_image(std::string_view text) {
  return text.starts_with("data:image/") || text.starts_with("/9j/") || text.starts_with("iVBOR");
}

bool should_shorten(std::string_view text) {
  if (text.size() > kImageLimit && looks_like_inline_image(text)) return true;
  return text.size() > kLineLimit && text.find('\n') == std::string_view::npos;
}

// Members whose value, whole, is the user's text or holds it.
constexpr std::array<std::string_view, 14> kUserTextMembers = {
    "content", "contents", "system",  "systemInstruction", "system_instruction", "instructions",      "input",
    "prompt",  "text",     "arguments", "args",            "corrected_text",     "reasoning_content", "thinking"};
// Members inside those that say what a part is, not what it holds.
constexpr std::array<std::string_view, 7> kStructureMembers = {"type", "role", "name", "id", "mime_type", "mimeType",
                                                                "media_type"};

bool listed(auto& names, std::string_view name) { return std::ranges::find(names, name) != names.end(); }

void replace_all_texts(nlohmann::json& value) {
  if (value.is_string()) {
    value = text_length_for_log(value.get_ref<const std::string&>());
  } else if (value.is_array()) {
    for (auto& item : value) replace_all_texts(item);
  } else if (value.is_object()) {
    for (auto& [name, member] : value.items()) {
      if (!listed(kStructureMembers, name)) replace_all_texts(member);
    }
  }
}

}  // namespace

std::string text_length_for_log(std::string_view text) { return fmt::format("*** ({} chars)", core::count_chars(text)); }

void replace_user_texts_by_length(nlohmann::json& value) {
  if (value.is_array()) {
    for (auto& item : value) replace_user_texts_by_length(item);
  } else if (value.is_object()) {
    for (auto& [name, member] : value.items()) {
      if (listed(kUserTextMembers, name)) {
        replace_all_texts(member);
      } else {
        replace_user_texts_by_length(member);
      }
    }
  }
}

void abbreviate_json_for_log(nlohmann::json& value) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    if (should_shorten(text)) text = fmt::format("{}...(truncated, {} bytes)", core::truncate_chars(text, kKeptChars), text.size());
  } else if (value.is_array() || value.is_object()) {
    for (auto& item : value) abbreviate_json_for_log(item);
  }
}

void redact_json_secrets(nlohmann::json& value) {
  if (value.is_object()) {
    for (auto& [name, member] : value.items()) {
      if (is_secret_name(name) && (member.is_string() || member.is_number())) {
        member = "***";
      } else {
        redact_json_secrets(member);
      }
    }
  } else if (value.is_array()) {
    for (auto& item : value) redact_json_secrets(item);
  }
}

void log_llm_request_body(std::string_view provider, const nlohmann::json& body) {
  nlohmann::json copy = body;
  replace_user_texts_by_length(copy);
  abbreviate_json_for_log(copy);
  redact_json_secrets(copy);
  std::string text;
  try {
    text = copy.dump(2);
  } catch (const nlohmann::json::exception&) {
    return;  // not serialisable (invalid UTF-8): nothing is logged
  }
  log::debug(kAiLog, "[AI][{}] Request payload:\n{}", provider, text);
}

}  // namespace orvane::net
