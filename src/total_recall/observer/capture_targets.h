#pragma once
// Whether a focused window belongs to one of the applications the user chose
// for Total Recall: the four built-in messengers, recognised by fragments of
// their bundle ids and by their programs' exact file names (by fragments of
// their names only when the focus names no program), and the custom
// applications picked from the installed-application catalog. Pure.
#include <span>
#include <string>
#include <string_view>

#include "config/ai/memory_learning.h"
#include "input/focus_info.h"

namespace orvane::total_recall {

// The focus's name, bundle id and executable path, fully lower-cased (absent: empty).
struct AppIdentity {
  std::string name;
  std::string bundle;
  std::string exe;
};
AppIdentity lowercase_app_identity(const input::FocusInfo& focus);

bool is_wecom_app(const input::FocusInfo& focus);
// WeChat, and never WeCom (whose name holds WeChat's).
bool is_wechat_app(const input::FocusInfo& focus);
bool is_lark_app(const input::FocusInfo& focus);
// "wechat", "wecom", "feishu" or "dingtalk", compared exactly; false for any other id.
bool matches_builtin_target_app(const input::FocusInfo& focus, std::string_view app_id);

// Any entry of `enabled_apps` (a built-in id or "custom:<id>") matches the focus.
bool matches_capture_target_app(const input::FocusInfo& focus, std::span<const std::string> enabled_apps,
                                std::span<const config::MemoryLearningCustomApp> custom_apps);

}  // namespace orvane::total_recall
