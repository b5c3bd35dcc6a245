#include "app/shell/edition_info.h"

#include <string>

#include "core/text.h"
#include "core/version.h"
#include "platform/app_identity.h"

namespace orvane::app::shell {

namespace {

constexpr std::string_view kWebsite = "https://orvane.app";
constexpr std::string_view kFeedbackBoard = "https://orvane.featurebase.app";

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_internal(std::string_view flavor) {
  return ascii_equal_ignoring_case(core::trim_white_space(flavor), "internal");
}

}  // namespace

nlohmann::ordered_json edition_info(std::string_view build_flavor) {
  const bool internal = is_internal(build_flavor);
  nlohmann::ordered_json capabilities = {
      {"developer_settings", internal},         {"agent_log_window", internal},
      {"agent_trace_viewer", internal},         {"local_codex_runtime", internal},
      {"memory_learning_history", internal},    {"screenshot_evidence_debug_labels", internal},
      {"chat", true},
  };
  const std::string website(kWebsite);
  const std::string feedback(kFeedbackBoard);
  return {
      {"app_name", kProductName},
      {"app_identifier", std::string(platform::kAppIdentifier)},
      {"build_flavor", internal ? "internal" : "public"},
      {"capabilities", std::move(capabilities)},
      {"default_locale", "zh-CN"},
      {"analytics_enabled", true},
      {"orvane_api_enabled", true},
      {"website_url", website},
      {"privacy_url", website + "/privacy"},
      {"terms_url", website + "/terms"},
      {"help_center_url", feedback + "/help"},
      {"feedback_url", feedback},
  };
}

std::string_view update_channel(std::optional<bool> test_plan, std::string_view version) {
  if (test_plan.value_or(false)) return "beta";
  const size_t dash = version.find('-');
  if (dash == std::string_view::npos) return "latest";
  std::string_view rest = version.substr(dash + 1);
  while (true) {
    const size_t end = rest.find_first_of(".-+");
    if (ascii_equal_ignoring_case(rest.substr(0, end), "beta")) return "beta";
    if (end == std::string_view::npos) return "latest";
    rest.remove_prefix(end + 1);
  }
}

}  // namespace orvane::app::shell
