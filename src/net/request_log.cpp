#include "net/request_log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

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

}  // namespace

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
