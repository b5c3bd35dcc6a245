#include "total_recall/observer/capture_targets.h"

#include <algorithm>
#include <initializer_list>

#include "config/ai/custom_app_matching.h"
#include "core/text.h"

namespace orvane::total_recall {
namespace capture_targets {

// One built-in application: any fragment found in the matching text is a hit.
// Executable fragments are looked for in the program's file name only: a
// folder on the way (a user's home named "skylark") says nothing about what
// runs from it.
struct BuiltinApp {
  std::string_view id;
  std::initializer_list<std::string_view> names;
  std::initializer_list<std::string_view> bundles;
  std::initializer_list<std::string_view> exes;
};

const BuiltinApp kWeChat{"wechat",
                         {"wechat", "weixin", "微信"},
                         {"tencent.xinwechat", "tencent.wechat", "tencent.xwechat"},
                         {"wechat.exe", "weixin.exe"}};
const BuiltinApp kWeCom{"wecom",
                        {"企业微信", "wecom", "wework"},
                        {"tencent.wework", "tencent.wecom"},
                        {"wxwork", "wecom", "wework"}};
const BuiltinApp kLark{"feishu", {"飞书", "lark", "feishu"}, {"lark", "feishu", "bytedance.ee"}, {"lark", "feishu"}};
const BuiltinApp kDingTalk{"dingtalk",
                           {"钉钉", "dingtalk", "dingding"},
                           {"alibaba.dingtalk", "dingtalkmac", "com.dingtalk"},
                           {"dingtalk"}};

bool contains_any(const std::string& text, std::initializer_list<std::string_view> fragments) {
  return std::ranges::any_of(fragments, [&](std::string_view fragment) { return text.contains(fragment); });
}

// What follows the last slash or backslash of an executable path.
std::string file_name_of(const std::string& exe) {
  const std::size_t separator = exe.find_last_of("/\\");
  return separator == std::string::npos ? exe : exe.substr(separator + 1);
}

bool row_matches(const BuiltinApp& app, const AppIdentity& identity) {
  return contains_any(identity.name, app.names) || contains_any(identity.bundle, app.bundles) ||
         contains_any(file_name_of(identity.exe), app.exes);
}

}  // namespace capture_targets

AppIdentity lowercase_app_identity(const input::FocusInfo& focus) {
  return {core::unicode_lower(focus.app_name), core::unicode_lower(focus.app_bundle_id.value_or("")),
          core::unicode_lower(focus.app_executable.value_or(""))};
}

bool is_wecom_app(const input::FocusInfo& focus) {
  return capture_targets::row_matches(capture_targets::kWeCom, lowercase_app_identity(focus));
}

bool is_wechat_app(const input::FocusInfo& focus) {
  const AppIdentity identity = lowercase_app_identity(focus);
  return !capture_targets::row_matches(capture_targets::kWeCom, identity) &&
         capture_targets::row_matches(capture_targets::kWeChat, identity);
}

bool is_lark_app(const input::FocusInfo& focus) {
  return capture_targets::row_matches(capture_targets::kLark, lowercase_app_identity(focus));
}

bool matches_builtin_target_app(const input::FocusInfo& focus, std::string_view app_id) {
  if (app_id == capture_targets::kWeChat.id) return is_wechat_app(focus);
  if (app_id == capture_targets::kWeCom.id) return is_wecom_app(focus);
  if (app_id == capture_targets::kLark.id) return is_lark_app(focus);
  if (app_id == capture_targets::kDingTalk.id) {
    return capture_targets::row_matches(capture_targets::kDingTalk, lowercase_app_identity(focus));
  }
  return false;
}

bool matches_capture_target_app(const input::FocusInfo& focus, std::span<const std::string> enabled_apps,
                                std::span<const config::MemoryLearningCustomApp> custom_apps) {
  const std::string bundle = focus.app_bundle_id.value_or("");
  const std::string exe = focus.app_executable.value_or("");
  const config::ForegroundApp foreground{focus.app_name, bundle, exe};
  return std::ranges::any_of(enabled_apps, [&](const std::string& entry) {
    if (matches_builtin_target_app(focus, entry)) return true;
    const auto* custom = config::custom_app_for_entry(entry, custom_apps);
    return custom && config::custom_app_matches(*custom, foreground);
  });
}

}  // namespace orvane::total_recall
