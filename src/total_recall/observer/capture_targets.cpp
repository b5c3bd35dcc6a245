#include "total_recall/observer/capture_targets.h"

#include <algorithm>
#include <initializer_list>

#include "config/ai/custom_app_matching.h"
#include "core/text.h"

namespace orvane::total_recall {
namespace capture_targets {

// One built-in application. A focus that names its program is told by the
// program's file name, compared whole with the names the packages install
// (a "skylark-notes" of the user's is not Lark); the name and bundle
// fragments serve a focus that names none. On this desktop a focus's name is
// its program's file name, so a fragment of it would bring the substring back.
struct BuiltinApp {
  std::string_view id;
  std::initializer_list<std::string_view> names;
  std::initializer_list<std::string_view> bundles;
  std::initializer_list<std::string_view> executables;
};

const BuiltinApp kWeChat{"wechat",
                         {"wechat", "weixin", "微信"},
                         {"tencent.xinwechat", "tencent.wechat", "tencent.xwechat"},
                         {"wechat", "weixin", "wechat.exe", "weixin.exe"}};
const BuiltinApp kWeCom{"wecom",
                        {"企业微信", "wecom", "wework"},
                        {"tencent.wework", "tencent.wecom"},
                        {"wxwork", "wecom", "wework", "wxwork.exe", "wecom.exe", "wework.exe"}};
const BuiltinApp kLark{"feishu",
                       {"飞书", "lark", "feishu"},
                       {"lark", "feishu", "bytedance.ee"},
                       {"lark", "feishu", "lark.exe", "feishu.exe"}};
const BuiltinApp kDingTalk{"dingtalk",
                           {"钉钉", "dingtalk", "dingding"},
                           {"alibaba.dingtalk", "dingtalkmac", "com.dingtalk"},
                           {"dingtalk", "dingtalk.exe", "com.alibabainc.dingtalk"}};

bool contains_any(const std::string& text, std::initializer_list<std::string_view> fragments) {
  return std::ranges::any_of(fragments, [&](std::string_view fragment) { return text.contains(fragment); });
}

// What follows the last slash or backslash of an executable path.
std::string file_name_of(const std::string& exe) {
  const std::size_t separator = exe.find_last_of("/\\");
  return separator == std::string::npos ? exe : exe.substr(separator + 1);
}

bool row_matches(const BuiltinApp& app, const AppIdentity& identity) {
  if (contains_any(identity.bundle, app.bundles)) return true;
  if (identity.exe.empty()) return contains_any(identity.name, app.names);
  return std::ranges::find(app.executables, file_name_of(identity.exe)) != app.executables.end();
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
