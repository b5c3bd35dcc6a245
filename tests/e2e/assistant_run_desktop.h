#pragma once
// What the real-window tests of voice runs share: the model's replies that
// call tools or notify the user, and a click on a page's control where the
// control probe shows it ready, in the window that has it, as a user clicks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/desktop/page_controls.h"
#include "support/desktop/x_screen.h"
#include "support/eventually.h"
#include "support/running_child.h"

namespace orvane::test {

// The model's message calling each tool with its arguments.
inline std::string tool_calls_reply(const std::vector<std::pair<std::string, nlohmann::json>>& calls) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, arguments] : calls) {
    list.push_back({{"id", fmt::format("call-{}", list.size() + 1)},
                    {"type", "function"},
                    {"function", {{"name", name}, {"arguments", arguments.dump()}}}});
  }
  nlohmann::json message{{"role", "assistant"}, {"content", nullptr}, {"tool_calls", list}};
  return nlohmann::json{{"choices", {{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}}},
                        {"usage", {{"prompt_tokens", 12}, {"completion_tokens", 4}}}}
      .dump();
}

// The model's notice to the user through the respond tool.
inline std::string notice_reply(const std::string& text) {
  nlohmann::json arguments{{"mode", "notify"}, {"severity", "warning"}, {"text", text}};
  nlohmann::json call{{"id", "call-notice"}, {"type", "function"}, {"function", {{"name", "respond"}, {"arguments", arguments.dump()}}}};
  nlohmann::json message{{"role", "assistant"}, {"content", nullptr}, {"tool_calls", nlohmann::json::array({call})}};
  return nlohmann::json{{"choices", {{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}}},
                        {"usage", {{"prompt_tokens", 12}, {"completion_tokens", 4}}}}
      .dump();
}

// Clicks the control `name` once the probe shows it ready in what `app`
// printed from `from` on, in the window titled `window_title` ("Notification",
// "Orvane"), found through Xlib with its errors ignored: a search by xdotool
// gives up when another window goes away while it looks.
inline ::testing::AssertionResult click_control(RunningChild& app, const std::string& name, const std::string& window_title,
                                                std::size_t from = 0) {
  const auto control = wait_for_control(app, name, from);
  if (!control) return ::testing::AssertionFailure() << "no " << name << "\n" << app.output();
  std::optional<ShownWindow> shown;
  const bool viewable = eventually([&] {
    shown = named_window(window_title);
    return shown && shown->viewable;
  });
  if (!viewable) return ::testing::AssertionFailure() << window_title << " is not on screen\n" << app.output();
  // Where the control shows on the screen, at a point no floating window of
  // the app (the card, the overlay) covers: a user clicks what they see,
  // near a control's start (where a field's text begins) before its middle.
  const int y = shown->area.y + control->area.y + control->area.height / 2;
  std::optional<int> x;
  for (const double at : {0.1, 0.5, 0.25, 0.75, 0.9}) {
    const int candidate = shown->area.x + control->area.x + static_cast<int>(control->area.width * at);
    const auto covered = [&](const char* title) {
      if (title == window_title) return false;
      const auto floating = named_window(title);
      return floating && floating->viewable && candidate >= floating->area.x &&
             candidate < floating->area.x + floating->area.width && y >= floating->area.y &&
             y < floating->area.y + floating->area.height;
    };
    if (!covered("Notification") && !covered("Recording")) {
      x = candidate;
      break;
    }
  }
  if (!x) return ::testing::AssertionFailure() << name << " is covered by another window of the app\n" << app.output();
  // A user's window manager gives the window they press the keyboard; the
  // test display's has no mouse bindings (its grabs would take the tests'
  // keys), so the press is followed as theirs is: the window is activated,
  // then clicked. Without it the keys typed next reach the window that had
  // the keyboard before, such as a card.
  const std::string click = fmt::format(
      "timeout 30 xdotool mousemove {} {} windowactivate --sync {} click 1", *x, y, shown->id);
  if (std::system(click.c_str()) != 0) return ::testing::AssertionFailure() << click;
  return ::testing::AssertionSuccess();
}

}  // namespace orvane::test
