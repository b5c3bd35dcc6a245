#include "total_recall/observer/capture_targets.h"

#include <gtest/gtest.h>

#include "input/focus_capture.h"

namespace orvane::total_recall {
namespace {

input::FocusInfo app(std::string name, std::optional<std::string> exe = std::nullopt,
                     std::optional<std::string> bundle = std::nullopt) {
  input::FocusInfo focus;
  focus.app_name = std::move(name);
  focus.app_executable = std::move(exe);
  focus.app_bundle_id = std::move(bundle);
  return focus;
}

std::vector<std::string> only(std::string entry) { return {std::move(entry)}; }

struct TargetCase {
  const char* what;
  input::FocusInfo focus;
  std::vector<std::string> enabled;
  bool matches;
};

TEST(CaptureTargets, BuiltInRowsMatchByNameBundleAndExecutable) {
  const std::vector<std::string> wechat{"wechat"};
  const TargetCase cases[] = {
      {"WeCom's folder is not WeChat", app("WXWork", R"(C:\Program Files\WXWork\WXWork.exe)"), wechat, false},
      {"WeCom's folder is WeCom", app("WXWork", R"(C:\Program Files\WXWork\WXWork.exe)"), {"wecom"}, true},
      {"Weixin by name", app("Weixin", R"(C:\Program Files\Tencent\Weixin\Weixin.exe)"), wechat, true},
      {"企业微信 holds 微信 but is WeCom", app("企业微信"), wechat, false},
      {"upper-case letters are lowered", app("WeChat"), wechat, true},
      {"a bundle fragment", app("x", std::nullopt, "com.tencent.xinWeChat"), wechat, true},
      {"Lark by executable", app("x", "/opt/Lark/lark"), {"feishu"}, true},
      {"DingTalk by bundle", app("x", std::nullopt, "com.dingtalk.mac"), {"dingtalk"}, true},
      {"an id with capitals names nothing", app("WeChat"), {"WeChat"}, false},
      {"an empty list matches nothing", app("WeChat"), {}, false},
      {"a later entry still counts", app("钉钉"), {"wechat", "dingtalk"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matches_capture_target_app(c.focus, c.enabled, {}), c.matches) << c.what;
  }
}

// The focus as this desktop gives it: the executable's path and its file name.
input::FocusInfo program(const std::string& exe) { return app(input::app_name_from_path(exe), exe); }

// A folder or a program name that holds a row's letters is no reason to
// capture a program, and the messengers as their Linux packages install them
// are still recognised.
TEST(CaptureTargets, BuiltInRowsLookAtTheProgramNotTheFoldersOnItsWay) {
  const TargetCase cases[] = {
      {"a home folder holding lark", program("/home/skylark/.local/bin/notes"), {"feishu"}, false},
      {"a program whose name holds lark", program("/home/u/.local/bin/skylark-notes"), {"feishu"}, false},
      {"a program whose name holds wechat", program("/usr/bin/wechat-exporter"), {"wechat"}, false},
      {"a program whose name holds dingtalk", program("/usr/local/bin/dingtalk-bot"), {"dingtalk"}, false},
      {"a folder named feishu-backup", program("/srv/feishu-backup/bin/rsync"), {"feishu"}, false},
      {"a folder named wechat-export", program("/home/u/wechat-export/viewer"), {"wechat"}, false},
      {"a folder named wxwork", program("/mnt/wxwork/tools/editor"), {"wecom"}, false},
      {"a folder named dingtalk", program("/opt/dingtalk-logs/less"), {"dingtalk"}, false},
      // The packages' own programs (bytedance-feishu.desktop, bytedance-lark.desktop,
      // wechat.desktop, com.qq.weixin.desktop, com.alibabainc.dingtalk.desktop).
      {"Feishu's package", program("/opt/bytedance/feishu/feishu"), {"feishu"}, true},
      {"Lark's package", program("/opt/bytedance/lark/lark"), {"feishu"}, true},
      {"WeChat's package", program("/opt/wechat/wechat"), {"wechat"}, true},
      {"Weixin's package", program("/opt/apps/com.qq.weixin/files/weixin/weixin"), {"wechat"}, true},
      {"DingTalk's package", program("/opt/apps/com.alibabainc.dingtalk/files/7.6.0/com.alibabainc.dingtalk"),
       {"dingtalk"}, true},
      {"Feishu's package is not WeChat", program("/opt/bytedance/feishu/feishu"), {"wechat"}, false},
      // Windows programs under Wine, named by the .exe their command line holds.
      {"WeChat under Wine", program(R"(C:\Program Files\Tencent\WeChat\WeChat.exe)"), {"wechat"}, true},
      {"WeCom under Wine", program(R"(C:\Program Files (x86)\WXWork\WXWork.exe)"), {"wecom"}, true},
      {"DingTalk under Wine by its Unix path", program("/home/u/.wine/drive_c/DingDing/DingTalk.exe"), {"dingtalk"},
       true},
      {"another Windows program under Wine", program(R"(C:\Tools\notepad++.exe)"), {"wechat"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matches_capture_target_app(c.focus, c.enabled, {}), c.matches) << c.what;
  }
}

TEST(CaptureTargets, CustomAppsMatchTheirOwnIdentifiers) {
  config::MemoryLearningCustomApp foo;
  foo.id = "abc";
  foo.install_location = R"(C:\Tools\Foo\)";
  config::MemoryLearningCustomApp model_only;
  model_only.id = "m";
  model_only.app_user_model_id = "Foo.App";
  config::MemoryLearningCustomApp by_name;
  by_name.id = "gtk";
  by_name.app_name = " Orvane-Test-Window ";
  const std::vector<config::MemoryLearningCustomApp> custom{foo, model_only, by_name};

  EXPECT_TRUE(matches_capture_target_app(app("foo", R"(C:\Tools\Foo\bin\foo.exe)"), only("custom:abc"), custom));
  EXPECT_FALSE(matches_capture_target_app(app("foo", R"(C:\Tools\FooBar\foo.exe)"), only("custom:abc"), custom));
  EXPECT_FALSE(matches_capture_target_app(app("Foo.App", "Foo.App"), only("custom:m"), custom));
  EXPECT_TRUE(matches_capture_target_app(app("orvane-test-window", "/usr/bin/python3"), only("custom:gtk"), custom));
  // An id no custom app has matches nothing; the next entry is tried.
  EXPECT_FALSE(matches_capture_target_app(app("WeChat"), only("custom:zzz"), custom));
  EXPECT_TRUE(matches_capture_target_app(app("WeChat"), std::vector<std::string>{"custom:zzz", "wechat"}, custom));
}

}  // namespace
}  // namespace orvane::total_recall
