#include "config/config_utilities.h"

#include <set>
#include <tuple>

#include "core/text.h"

namespace orvane::config {

namespace {

std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> segments;
  while (true) {
    const std::size_t dot = path.find('.');
    segments.push_back(path.substr(0, dot));
    if (dot == std::string_view::npos) return segments;
    path.remove_prefix(dot + 1);
  }
}

}  // namespace

Result<void> set_json_field_by_path(json::Value& root, std::string_view path, json::Value value) {
  const std::vector<std::string_view> segments = split_path(path);
  json::Value* current = &root;
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    if (!current->is_object())
      return fail("Cannot navigate to '" + std::string(path) + "': intermediate value is not an object");
    const std::string key(segments[i]);
    auto member = current->find(key);
    if (member == current->end()) member = current->emplace(key, json::Value::object()).first;
    current = &*member;
  }
  if (!current->is_object())
    return fail("Cannot set field '" + std::string(path) + "': parent is not an object");
  (*current)[std::string(segments.back())] = std::move(value);
  return {};
}

std::string normalize_codex_proxy_mode(const std::optional<std::string>& mode) {
  const std::string folded = core::ascii_lower(core::trim_white_space(mode.value_or("")));
  if (folded == "disabled" || folded == "manual") return folded;
  return "auto";
}

std::vector<LocalCodexSavedProfile> dedup_local_codex_profiles(std::vector<LocalCodexSavedProfile> profiles) {
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  std::vector<LocalCodexSavedProfile> kept;
  for (LocalCodexSavedProfile& profile : profiles) {
    auto key = std::tuple{std::string(core::trim_white_space(profile.model)),
                          core::ascii_lower(core::trim_white_space(profile.reasoning_effort)),
                          std::string(core::trim_white_space(profile.service_tier.value_or("")))};
    if (seen.insert(std::move(key)).second) kept.push_back(std::move(profile));
  }
  return kept;
}

EditionCapabilities edition_capabilities(std::string_view edition) {
  if (core::ascii_lower(core::trim_white_space(edition)) == "internal") return {true, true, true, true, true, true, true};
  EditionCapabilities capabilities;
  capabilities.chat = true;
  return capabilities;
}

json::Value write_edition_capabilities(const EditionCapabilities& c) {
  // The tree keeps keys sorted; the order above is the order of the text forms.
  return json::Value{{"developer_settings", c.developer_settings},
                     {"agent_log_window", c.agent_log_window},
                     {"agent_trace_viewer", c.agent_trace_viewer},
                     {"local_codex_runtime", c.local_codex_runtime},
                     {"memory_learning_history", c.memory_learning_history},
                     {"screenshot_evidence_debug_labels", c.screenshot_evidence_debug_labels},
                     {"chat", c.chat}};
}

}  // namespace orvane::config
