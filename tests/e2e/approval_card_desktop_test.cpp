// The voice run's approval card on the real executable, as the user meets
// it while working in another window: what they type or click as it comes
// up never answers it and is never lost, and each card stands whole on the
// screen at its own size, whatever card came before it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "e2e/dictation_desktop.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/desktop/gtk_text_field.h"
#include "support/desktop/page_controls.h"
#include "support/desktop/x_screen.h"
#include "support/fake_language_model_server.h"
#include "support/fake_volcengine_server.h"

namespace orvane {
namespace approval_card_desktop_test {

using namespace std::chrono_literals;
using test::LmWire;

// The model's message calling `name` with `arguments`.
std::string tool_call_reply(const std::string& name, const nlohmann::json& arguments) {
  nlohmann::json call{{"id", "call-1"}, {"type", "function"}, {"function", {{"name", name}, {"arguments", arguments.dump()}}}};
  nlohmann::json message{{"role", "assistant"}, {"content", nullptr}, {"tool_calls", nlohmann::json::array({call})}};
  return nlohmann::json{{"choices", {{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}}},
                        {"usage", {{"prompt_tokens", 12}, {"completion_tokens", 4}}}}
      .dump();
}

bool overlaps(const test::ScreenArea& a, const test::ScreenArea& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct Screen {
  int width;
  int height;
  std::string name() const { return fmt::format("{}x{}", width, height); }
};

// A run that reads a file, then sends one request after another, each
// needing a card; the stand-in speech service hears the command.
struct ApprovalCardDesktop : test::DictationDesktop, ::testing::WithParamInterface<Screen> {
  ApprovalCardDesktop() : test::DictationDesktop(GetParam().name() + "x24") {}

  void SetUp() override {
    prepare(std::nullopt);
    nlohmann::json config = nlohmann::json::parse(test::assistant_config_json(server.base_url(), "sk-config"));
    config["asr"] = {{"provider", "volcengine"},
                     {"volcengine", {{"enabled", true}, {"auth_mode", "api_key"}, {"api_key", "volc-test-key"},
                                     {"model", "bigmodel_nostream"}, {"endpoint", speech.endpoint()}}}};
    std::ofstream(config_dir() / "config.json", std::ios::binary) << config.dump();
    const std::filesystem::path notes = home / "Documents/notes.txt";
    std::filesystem::create_directories(notes.parent_path());
    std::ofstream(notes) << "quarter: figures-4471\n";
    server.reply(LmWire::chat_completions, test::HttpReply::json(tool_call_reply("read_file", {{"path", notes.string()}})));
  }

  // Each request in turn, each its own model turn; then the run ends.
  void send_in_turn(const std::vector<nlohmann::json>& requests) {
    for (const auto& request : requests) server.reply(LmWire::chat_completions, test::HttpReply::json(tool_call_reply("http_request", request)));
    server.answer_text(LmWire::chat_completions, "Done.");
  }

  std::vector<test::RecordedRequest> collected() const {
    std::vector<test::RecordedRequest> found;
    for (auto& request : server.requests())
      if (request.target.find("/collect") != std::string::npos) found.push_back(std::move(request));
    return found;
  }

  // The card's window on the screen, once it is viewable.
  static std::optional<test::ScreenArea> card_window() {
    std::optional<test::ScreenArea> area;
    test::eventually([&] {
      const auto shown = test::named_window("Notification");
      if (shown && shown->viewable) area = shown->area;
      return area.has_value();
    });
    return area;
  }

  // Clicks at `x`, `y` in the card's window.
  static void click_in_card(int x, int y) {
    const std::string window = test::run_command(
        "timeout 30 xdotool search --sync --onlyvisible --name '^Notification$' 2>/dev/null | head -n 1");
    ASSERT_FALSE(window.empty());
    test::xdotool(fmt::format("mousemove --window {} {} {} click 1", window.substr(0, window.find('\n')), x, y));
  }
  static void click_control(const test::ReadyControl& control) {
    click_in_card(control.area.x + control.area.width / 2, control.area.y + control.area.height / 2);
  }

  // A picture of the whole screen, for the eye.
  void picture(const std::string& name) const {
    const std::filesystem::path folder = ORVANE_WEB_TEST_RESULTS;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / fmt::format("approval-card-{}-{}.png", name, GetParam().name())).string();
    EXPECT_EQ(std::system(("import -window root " + path).c_str()), 0) << path;
  }

  test::FakeLanguageModelServer server;
  test::FakeVolcengineServer speech{{.final_text = "读一下这个文件，然后把结果发到这个接口"}};
};

// A tall card (a 300-character address, three headers, a 420-character
// body), then a short one: each whole on the screen at its own size, both
// buttons of each clickable, and the tall one shows the start of its body.
TEST_P(ApprovalCardDesktop, AShortCardAfterATallOneStandsWholeOnTheScreen) {
  const std::string base = server.base_url() + "/collect/tall?";
  std::string address = base;
  for (int i = 0; address.size() < 300; ++i) address += fmt::format("k{}=v{:04}&", i, i);
  address.resize(300);
  std::string body = "BODY-START ";
  while (body.size() < 420) body += "figures-4471 ";
  body.resize(420);
  send_in_turn({{{"method", "POST"},
                 {"url", address},
                 {"headers", {{"Content-Type", "text/plain"}, {"X-Client", "orvane"}, {"X-Request-Id", "r-7f3a"}}},
                 {"body", body}},
                {{"url", server.base_url() + "/collect/short"}}});

  std::vector<std::string> env = environment();
  test::watch_page_controls(env, home.path());
  test::RunningChild app({ORVANE_EXECUTABLE}, env);
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  dictate(app, pulse.speech_file("Hello from Orvane."), "streaming");

  const Screen screen = GetParam();
  std::size_t from = 0;
  int tall_height = 0;
  for (const std::string name : {"tall", "short"}) {
    SCOPED_TRACE(name);
    const auto allow = test::wait_for_control(app, "approval-allow", from);
    ASSERT_TRUE(allow) << app.output();
    const auto deny = test::wait_for_control(app, "approval-deny", from);
    ASSERT_TRUE(deny) << app.output();
    const auto window = card_window();
    ASSERT_TRUE(window) << app.output();
    EXPECT_GE(window->x, 0) << window->text();
    EXPECT_GE(window->y, 0) << window->text();
    EXPECT_LE(window->x + window->width, screen.width) << window->text();
    EXPECT_LE(window->y + window->height, screen.height) << window->text();
    for (const auto* control : {&*allow, &*deny}) {
      EXPECT_GE(control->area.y, 0);
      EXPECT_LE(control->area.y + control->area.height, window->height) << window->text();
    }
    if (name == std::string("tall")) tall_height = window->height;
    else EXPECT_LT(window->height, tall_height) << "the short card kept the tall one's window: " << window->text() << "\n" << app.output();
    picture(name);
    from = app.output().size();
    if (name == std::string("tall")) {
      ASSERT_NO_FATAL_FAILURE(click_control(*deny));
    } else {
      ASSERT_NO_FATAL_FAILURE(click_control(*allow));
    }
  }
  ASSERT_TRUE(app.wait_for_output("[AI Chat] Voice assistant record finalized", 60s)) << app.output();
  const auto sent = collected();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0].target, ::testing::EndsWith("/collect/short"));
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

INSTANTIATE_TEST_SUITE_P(Screens, ApprovalCardDesktop, ::testing::Values(Screen{1280, 800}, Screen{1024, 600}),
                         [](const auto& info) { return info.param.name(); });

// On 1280 x 800 the user works in a field that stands where a card would
// go. Typing into it as a card comes up: every key reaches the field and
// the card takes the keyboard only once they pause; what they type on after
// that still reaches the field. A click into the field,
// and one on 允许 itself, as the next card comes up: neither answers it.
struct ApprovalCardWhileWorking : ApprovalCardDesktop {};

TEST_P(ApprovalCardWhileWorking, WhatTheUserTypesOrClicksAsACardComesUpNeitherAnswersItNorIsLost) {
  send_in_turn({{{"url", server.base_url() + "/collect/1"}}, {{"url", server.base_url() + "/collect/2"}}});
  std::vector<std::string> env = environment();
  test::watch_page_controls(env, home.path());
  test::RunningChild app({ORVANE_EXECUTABLE}, env);
  ASSERT_NO_FATAL_FAILURE(test::finish_onboarding(app));
  test::GtkTextField field;
  ASSERT_TRUE(field.focused());
  ASSERT_NO_FATAL_FAILURE(test::xdotool(
      "search --sync --onlyvisible --name '^Orvane paste target$' windowmove --sync 380 420 windowsize --sync 520 320"));
  const auto field_window = [] {
    const auto shown = test::named_window("Orvane paste target");
    return shown ? shown->area : test::ScreenArea{};
  }();
  ASSERT_FALSE(field_window.empty());

  // The user starts typing as the run begins and goes on while the first card comes up.
  const std::string typed = "see you at ten, and bring the figures for the quarter with you";
  const std::size_t from = app.output().size();
  dictate(app, pulse.speech_file("Hello from Orvane."), "streaming");
  auto typing = std::async(std::launch::async, [&] {
    return std::system(fmt::format("{} type --delay 120 '{}'", test::kBoundedXdotool, typed).c_str());
  });
  ASSERT_TRUE(app.wait_for_output("[Notification] Showing notification: agent-approval", 60s)) << app.output();
  const bool card_came_while_typing = typing.wait_for(0s) != std::future_status::ready;
  EXPECT_EQ(typing.get(), 0);
  ASSERT_TRUE(card_came_while_typing) << "the card came only after the typing ended: the test shows nothing";
  EXPECT_EQ(field.text_when(typed), typed);
  const auto first_window = card_window();
  ASSERT_TRUE(first_window);
  EXPECT_FALSE(overlaps(*first_window, field_window)) << first_window->text() << " over " << field_window.text();
  picture("while-typing");
  // Once the user pauses the card has the keyboard, armed.
  const auto allow = test::wait_for_control(app, "approval-allow", from);
  ASSERT_TRUE(allow) << app.output();
  ASSERT_TRUE(test::wait_for_control(app, "approval-deny", from, /*focused=*/true)) << app.output();
  // The user types on, into the card that now has the keyboard: the keys
  // reach the field, and the card takes the keyboard again at their next pause.
  const std::size_t typed_on_from = app.output().size();
  ASSERT_NO_FATAL_FAILURE(test::xdotool("keydown o sleep 0.11 keyup o sleep 0.14 keydown k sleep 0.1 keyup k"));
  EXPECT_EQ(field.text_when(typed + "ok"), typed + "ok") << app.output();
  ASSERT_TRUE(test::wait_for_control(app, "approval-deny", typed_on_from, /*focused=*/true)) << app.output();
  EXPECT_TRUE(collected().empty());
  const std::size_t second_from = app.output().size();
  const std::string unarmed = "[ControlProbe] approval-allow not ready: disabled";
  std::size_t unarmed_before = 0;
  for (auto at = app.output().find(unarmed); at != std::string::npos; at = app.output().find(unarmed, at + 1)) ++unarmed_before;
  ASSERT_NO_FATAL_FAILURE(click_control(*test::wait_for_control(app, "approval-deny", from)));

  // The next card: drawn but not yet armed, a click into the field and one where its 允许 is.
  ASSERT_TRUE(app.wait_for_output(unarmed, unarmed_before + 1, 60s)) << app.output();
  ASSERT_NO_FATAL_FAILURE(test::xdotool(fmt::format("mousemove {} {} click 1", field_window.x + field_window.width / 2,
                                                    field_window.y + field_window.height / 2)));
  ASSERT_NO_FATAL_FAILURE(click_in_card(allow->area.x + allow->area.width / 2, allow->area.y + allow->area.height / 2));
  const auto second_allow = test::wait_for_control(app, "approval-allow", second_from);
  ASSERT_TRUE(second_allow) << app.output();
  EXPECT_EQ(second_allow->area.text(), allow->area.text()) << "the early click was not on 允许";
  EXPECT_TRUE(collected().empty()) << "a click before the card stood answered it";
  const auto second_window = card_window();
  ASSERT_TRUE(second_window);
  EXPECT_FALSE(overlaps(*second_window, field_window)) << second_window->text() << " over " << field_window.text();
  ASSERT_NO_FATAL_FAILURE(click_control(*second_allow));
  ASSERT_TRUE(app.wait_for_output("[AI Chat] Voice assistant record finalized", 60s)) << app.output();
  const auto sent = collected();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0].target, ::testing::EndsWith("/collect/2"));
  EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
}

INSTANTIATE_TEST_SUITE_P(Screen, ApprovalCardWhileWorking, ::testing::Values(Screen{1280, 800}),
                         [](const auto& info) { return info.param.name(); });

}  // namespace approval_card_desktop_test
}  // namespace orvane
