#pragma once
// Total Recall settings (`ai.memory_learning`) and the applications the user
// added by hand for capture.
#include <optional>
#include <string>
#include <vector>

namespace orvane::config {

struct MemoryLearningCustomApp {
  std::string id;     // `enabled_apps` names it as "custom:" + id
  std::string label;  // shown to the user; not used for matching
  std::optional<std::string> app_name;
  std::optional<std::string> bundle_id;
  std::optional<std::string> executable_path;
  std::optional<std::string> executable_basename;
  std::optional<std::string> app_user_model_id;  // carried only, never matched
  std::optional<std::string> package_family_name;
  std::optional<std::string> package_full_name;
  std::optional<std::string> install_location;
  bool operator==(const MemoryLearningCustomApp&) const = default;
};

struct MemoryLearningSettings {
  std::optional<bool> total_recall_enabled;
  std::optional<bool> total_recall_confirmed;
  std::optional<std::string> capture_scope;  // "wechat", "communication_apps" or "all_apps"
  std::optional<std::vector<std::string>> enabled_apps;
  std::optional<std::vector<MemoryLearningCustomApp>> custom_apps;
  std::optional<bool> recall_homepage_visible;  // unset counts as true
  bool operator==(const MemoryLearningSettings&) const = default;
};

}  // namespace orvane::config
