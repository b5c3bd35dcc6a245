// The pages as WebKitGTK lays them out under Xvfb, where its fonts are wider
// than Chromium's: the main window shown at its size, the page measured in
// the web view itself. A title input holds its whole Chinese title, a
// provider's name wraps instead of being cut, and the empty history puts its
// note and its hint on lines of their own.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "e2e/webkit_desktop.h"

namespace orvane {
namespace webkit_layout_test {

// How many lines a text takes, its fit in its box, and its box.
constexpr const char* kMeasure = R"(const measure = (element) => {
  const range = document.createRange();
  range.selectNodeContents(element);
  const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
  const box = element.getBoundingClientRect();
  return { text: element.textContent, lines: tops.size, top: box.top, bottom: box.bottom,
           clipped: element.scrollWidth > element.clientWidth || element.scrollHeight > element.clientHeight };
};)";

TEST(PageLayout, WebKitShowsWholeTitlesNamesAndTheEmptyHistoryNote) {
  test::WebKitDesktop page;
  ASSERT_TRUE(page.start());
  ASSERT_TRUE(page.windows->window("main")->show());

  // A user past the first start: onboarding done and the news seen.
  ASSERT_TRUE(page.wait_for("location.protocol === 'orvane-app:' && document.readyState === 'complete'"));
  page.read("localStorage.setItem('hasCompletedOnboarding', 'true');"
            "localStorage.setItem('hasSeenWhatsNew_v0.7.0', 'true'); location.reload()");

  // The empty history: its note, then its hint below it.
  ASSERT_TRUE(page.wait_for("document.querySelectorAll('.page[data-page=\"home\"] .hotkey-hint-compact > p').length === 2"));
  const auto empty = page.read(std::string("(() => {") + kMeasure +
                               "return [...document.querySelectorAll('.page[data-page=\"home\"] .hotkey-hint-compact > p')]"
                               ".map(measure); })()");
  ASSERT_TRUE(empty.is_array() && empty.size() == 2) << empty.dump();
  EXPECT_GE(empty[1]["top"].get<double>(), empty[0]["bottom"].get<double>()) << empty.dump(2);

  // Every provider's whole name, on at most two lines.
  ASSERT_TRUE(page.click(test::WebKitDesktop::button(".sidebar-nav", "模型")));
  ASSERT_TRUE(page.wait_for("[...document.querySelectorAll('.provider-card-name')]"
                            ".some((e) => e.textContent === 'SenseVoice Small')"));
  const auto names = page.read(std::string("(() => {") + kMeasure +
                               "return [...document.querySelectorAll('.provider-card-name')].map(measure); })()");
  ASSERT_TRUE(names.is_array() && !names.empty()) << names.dump();
  for (const auto& name : names) {
    EXPECT_FALSE(name["clipped"].get<bool>()) << name.dump();
    EXPECT_LE(name["lines"].get<int>(), 2) << name.dump();
  }

  // A new note's title input is wide enough for its whole title.
  ASSERT_TRUE(page.click(test::WebKitDesktop::button(".sidebar-nav", "资料库")));
  ASSERT_TRUE(page.click(test::WebKitDesktop::button(".page[data-page=\"library\"]", "添加")));
  ASSERT_TRUE(page.wait_for("!!document.querySelector('input[aria-label=\"知识标题\"]')"));
  for (const std::string title : {"Notes", "Q3 复盘会议", "项目会议纪要与后续决定", "ｆｕｌｌ　ｗｉｄｔｈ"}) {
    const nlohmann::json text = title;
    page.read("(() => { const input = document.querySelector('input[aria-label=\"知识标题\"]');"
              "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, " +
              text.dump() + "); input.dispatchEvent(new Event('input', { bubbles: true })); })()");
    const auto fit = page.read("(() => { const input = document.querySelector('input[aria-label=\"知识标题\"]');"
                               "return { value: input.value, size: input.size, scroll: input.scrollWidth,"
                               " client: input.clientWidth }; })()");
    ASSERT_TRUE(fit.is_object()) << fit.dump();
    EXPECT_EQ(fit["value"], title);
    EXPECT_LE(fit["scroll"].get<int>(), fit["client"].get<int>()) << fit.dump();
  }
}

}  // namespace webkit_layout_test
}  // namespace orvane
