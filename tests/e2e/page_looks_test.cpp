// The pages of the issue's walk in the application's own WebKitGTK window,
// in the dark look: a click hides the tooltip of what it pressed, 关于我's
// list items each with a bullet and spaced as one list, 系统 › 主题 with its chosen segment, and a failed zov record's
// detail with the spoken command, the reference screenshot and the result.
// Each is kept as a screenshot beside the browser tests' pictures.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "e2e/webkit_desktop.h"

namespace orvane {
namespace page_looks_test {

using namespace std::chrono_literals;

// A one-pixel JPEG stands in for the reference screenshot.
constexpr unsigned char kJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x01, 0x00, 0x48, 0x00, 0x48, 0x00,
    0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00,
    0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F,
    0x10};

// A tooltip window is mapped. The test runs the windows' main loop on its own thread.
bool tooltip_shown() {
  GList* windows = gtk_window_list_toplevels();
  bool shown = false;
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    shown = shown || (gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_TOOLTIP && gtk_widget_get_mapped(GTK_WIDGET(window)));
  }
  g_list_free(windows);
  return shown;
}

TEST(PageLooks, AboutMeThemeAndAFailedZovDetailInTheDarkLook) {
  test::WebKitDesktop page;
  page.write_config(R"({"config_version": 3, "theme": "dark", "unified_hotkey_mode": "ShortPressRecord",
                        "unified_hotkey": {"keys": ["RAlt"], "block_keys": true}})");
  // As the real executable writes a run whose model could not be reached.
  const nlohmann::json record = {
      {"id", "zov-failed"}, {"text", "无法连接模型服务，请检查网络、代理或服务地址"},
      {"error_message", "无法连接模型服务，请检查网络、代理或服务地址"},
      {"timestamp", std::time(nullptr)}, {"audio_file", ""}, {"duration_ms", 3000}, {"status", "error"},
      {"record_type", "voice_assistant"}, {"voice_instruction", "帮我回复他明天下午三点开会"},
      {"screenshot_path", "screenshots/zov.jpg"}, {"screenshot_paths", {"screenshots/zov.jpg"}},
      {"asr_provider", "local"}, {"asr_model", "sensevoice"}, {"asr_duration_ms", 61},
      {"output_summary", {{"schema_version", 1}, {"attachment_count", 0}, {"text_delivery", "failed"},
                          {"attachment_delivery", "not_applicable"}, {"send_verification", "unknown"},
                          {"detail_state", "summary_only"}}}};
  std::ofstream(page.config_dir() / "transcriptions.json")
      << nlohmann::json{{"version", "1.0"}, {"records", {record}}}.dump();
  std::filesystem::create_directories(page.config_dir() / "screenshots");
  std::ofstream(page.config_dir() / "screenshots" / "zov.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg);
  ASSERT_TRUE(page.start());
  ASSERT_TRUE(page.windows->window("main")->show());
  ASSERT_TRUE(page.wait_for("location.protocol === 'orvane-app:' && document.readyState === 'complete'"));
  page.read("localStorage.setItem('hasCompletedOnboarding', 'true');"
            "localStorage.setItem('hasSeenWhatsNew_v0.7.0', 'true'); location.reload()");
  ASSERT_TRUE(page.wait_for("document.documentElement.dataset.theme === 'dark' && document.querySelector('.history-card')"));

  // A click on 关于我 in the sidebar, the pointer resting there after it: the
  // tooltip of the pressed row never comes up over the page it opened.
  ASSERT_TRUE(page.click("document.querySelector('.favourite-row[data-pin-key=\"关于我\"] button')"));
  EXPECT_FALSE(page.windows->run_until(tooltip_shown, 2s)) << "the tooltip came up over the page it opened";
  // Moved on, the pointer gets tooltips again; moved off the sidebar, the tooltip goes.
  ASSERT_TRUE(page.xdotool("mousemove_relative 2 0"));
  EXPECT_TRUE(page.windows->run_until(tooltip_shown, 60s)) << "no tooltip after the pointer moved";
  ASSERT_TRUE(page.xdotool("mousemove_relative 600 0"));
  EXPECT_TRUE(page.windows->run_until([] { return !tooltip_shown(); }, 60s));

  // 关于我: every item of its lists has a bullet of its own, and the items of a list stand equally apart.
  ASSERT_TRUE(page.wait_for("document.querySelectorAll('.knowledge-editor-root .ProseMirror li').length === 6"));
  const auto items = page.read(
      "[...document.querySelectorAll('.knowledge-editor-root .ProseMirror ul')[0].children].map((block) => {"
      " const svg = block.querySelector('.label-wrapper svg'); const r = block.getBoundingClientRect();"
      " return { top: Math.round(r.top), bullet: !!svg && svg.getBoundingClientRect().width > 0 &&"
      " !svg.querySelector('[clip-path]') }; })");
  ASSERT_TRUE(items.is_array() && items.size() == 4) << items.dump();
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_TRUE(items[i]["bullet"].get<bool>()) << items.dump();
    if (i >= 2) {
      EXPECT_EQ(items[i]["top"].get<int>() - items[i - 1]["top"].get<int>(),
                items[1]["top"].get<int>() - items[0]["top"].get<int>())
          << items.dump();
    }
  }
  ASSERT_TRUE(page.screenshot("webkit-about-me-dark"));

  // 系统 › 主题: the chosen segment differs from its track.
  ASSERT_TRUE(page.click(test::WebKitDesktop::button(".sidebar", "用户中心")));
  ASSERT_TRUE(page.click(test::WebKitDesktop::button(".user-menu", "设置")));
  ASSERT_TRUE(page.click(test::WebKitDesktop::button(".settings-nav", "系统")));
  ASSERT_TRUE(page.wait_for("document.querySelector('[role=radiogroup][aria-label=\"主题\"] button.active')"));
  EXPECT_EQ(page.read("(() => { const g = document.querySelector('[role=radiogroup][aria-label=\"主题\"]');"
                      " return getComputedStyle(g).backgroundColor === getComputedStyle(g.querySelector('button.active')).backgroundColor; })()"),
            false);
  ASSERT_TRUE(page.screenshot("webkit-system-theme-dark"));

  // The failed zov record's own detail.
  // Leaving the settings goes back to the page before them; from there, 首页.
  ASSERT_TRUE(page.click("document.querySelector('.settings-back')"));
  ASSERT_TRUE(page.click(test::WebKitDesktop::button(".sidebar-nav", "首页")));
  ASSERT_TRUE(page.click("document.querySelector('.history-card[data-record-id=\"zov-failed\"] .history-text')"));
  ASSERT_TRUE(page.wait_for("document.querySelector('.record-detail')"));
  ASSERT_TRUE(page.wait_for("document.querySelector('.record-detail .history-screenshots img')?.naturalWidth > 0 &&"
                            " !document.querySelector('.record-detail').innerText.includes('正在加载输出附件')"));
  const auto detail = page.read("document.querySelector('.record-detail').innerText");
  for (const std::string text : {"本次输入", "语音指令", "帮我回复他明天下午三点开会", "参考画面", "生成结果"}) {
    EXPECT_NE(detail.get<std::string>().find(text), std::string::npos) << text << " in " << detail.dump();
  }
  // Not a dictation's detail, and the run's output detail loads.
  for (const std::string text : {"原始文本", "输出附件详情暂时无法读取"}) {
    EXPECT_EQ(detail.get<std::string>().find(text), std::string::npos) << text << " in " << detail.dump();
  }
  ASSERT_TRUE(page.screenshot("webkit-zov-failed-detail-dark"));
}

}  // namespace page_looks_test
}  // namespace orvane
