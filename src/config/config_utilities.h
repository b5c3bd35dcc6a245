#pragma once
// Small operations other parts of the configuration call: a value set deep in
// the configuration's JSON tree by dotted path, the Codex proxy mode, the
// de-duplication of saved Codex profiles and the edition capability switches.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ai/provider_records.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::config {

// Splits `path` at every "." (empty segments kept), creates missing objects on
// the way and stores `value` at the last segment. Fails when the way passes
// through a value that is not an object; members created before the failure
// stay, so callers discard the tree then.
Result<void> set_json_field_by_path(json::Value& root, std::string_view path, json::Value value);

// "disabled" or "manual" (trimmed, ASCII case folded); anything else is "auto".
std::string normalize_codex_proxy_mode(const std::optional<std::string>& mode);

// Keeps the first profile of each (trimmed model, trimmed lower-cased
// reasoning effort, trimmed service tier or "") in list order.
std::vector<LocalCodexSavedProfile> dedup_local_codex_profiles(std::vector<LocalCodexSavedProfile> profiles);

struct EditionCapabilities {
  bool developer_settings = false;
  bool agent_log_window = false;
  bool agent_trace_viewer = false;
  bool local_codex_runtime = false;
  bool memory_learning_history = false;
  bool screenshot_evidence_debug_labels = false;
  bool chat = false;
};

// "internal" (trimmed, case folded) turns everything on; any other edition only chat.
EditionCapabilities edition_capabilities(std::string_view edition);
// The seven switches as an object, in their declared order.
json::Value write_edition_capabilities(const EditionCapabilities& capabilities);

}  // namespace orvane::config
