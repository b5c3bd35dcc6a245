// The chat composer in the real WebKitGTK main window, over a conversation
// long enough to scroll: after a send of ten lines the list follows the
// answer to its end, a composer that grows while the view is at the end
// keeps the newest content in view, and an image on the X clipboard pastes
// as an attachment.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "chat/session_store.h"
#include "e2e/webkit_desktop.h"
#include "support/files.h"
#include "support/model_peers.h"

namespace orvane {
namespace chat_composer_desktop_test {

using nlohmann::json;

// How far the transcript's view is from its end, in pixels.
constexpr const char* kDistanceToEnd =
    "(() => { const s = document.querySelector('.chat-transcript-scroller');"
    " return s.scrollHeight - s.clientHeight - s.scrollTop; })()";

// Twenty earlier questions and answers.
json stored_conversation() {
  json messages = json::array();
  for (int turn = 1; turn <= 20; ++turn) {
    const auto text = [](const std::string& value) { return json::array({{{"type", "text"}, {"text", value}}}); };
    messages.push_back({{"id", fmt::format("u{}", turn)}, {"role", "user"}, {"content", text(fmt::format("Question {}", turn))},
                        {"timestamp", 1'700'000'000'000 + turn * 2000}});
    messages.push_back({{"id", fmt::format("a{}", turn)}, {"role", "assistant"},
                        {"content", text(fmt::format("Answer {}, with a second sentence to give it some length.", turn))},
                        {"timestamp", 1'700'000'001'000 + turn * 2000}});
  }
  return {{"session_id", "s1"}, {"created_at", 1}, {"updated_at", 2}, {"messages", messages}};
}

TEST(ChatComposerDesktop, TheListFollowsALongSendAndAGrowingComposerAndAnImagePastes) {
  const test::ModelPeer model = test::ModelPeer::aimock(test::fixture_path("peers/aimock_composer"));
  ASSERT_TRUE(model.started()) << model.log();
  test::WebKitDesktop desktop;
  desktop.write_config(fmt::format(R"({{
    "config_version": 3,
    "ai": {{
      "chat": {{"provider": "openai_compatible", "model": "gpt-test"}},
      "providers": {{"openai_compatible": {{
        "endpoint": "{}/v1", "api_key": "sk-test", "model": "gpt-test", "enabled": true
      }}}}
    }}
  }})",
                                   model.base_url()));
  const auto session_file = chat::chat_session_file(desktop.config_dir());
  std::filesystem::create_directories(session_file.parent_path());
  std::ofstream(session_file) << stored_conversation().dump();

  ASSERT_TRUE(desktop.open_chat_as_new_user());
  ASSERT_TRUE(desktop.wait_for(fmt::format("document.querySelector('[data-key=\"a20\"]') && {} <= 2", kDistanceToEnd)));

  // Ten lines, then Return: the composer shrinks back as the question leaves it.
  ASSERT_TRUE(desktop.click("document.querySelector('.chat-input')"));
  ASSERT_TRUE(desktop.wait_for("document.activeElement === document.querySelector('.chat-input')"));
  ASSERT_TRUE(desktop.type("follow this"));
  for (int line = 2; line <= 10; ++line) {
    ASSERT_TRUE(desktop.press("shift+Return"));
    ASSERT_TRUE(desktop.type(fmt::format("line {}", line)));
  }
  ASSERT_TRUE(desktop.wait_for("document.querySelector('.chat-input').value.split('\\n').length === 10"));
  ASSERT_TRUE(desktop.press("Return"));
  ASSERT_TRUE(desktop.wait_for("[...document.querySelectorAll('.chat-message.assistant:not(.streaming)')]"
                               ".some((message) => message.textContent.includes('The end of the answer.'))"));
  ASSERT_TRUE(desktop.wait_for("document.querySelector('.chat-round-button.send')"));
  EXPECT_TRUE(desktop.wait_for(fmt::format("{} <= 32", kDistanceToEnd), std::chrono::seconds(5)))
      << desktop.read(kDistanceToEnd) << " px from the end";
  EXPECT_EQ(desktop.read("document.querySelector('.chat-jump') === null"), true);
  EXPECT_TRUE(desktop.screenshot("webkit-chat-followed-long-send"));

  // A composer growing over the newest content while at the end: the view keeps to the end.
  ASSERT_TRUE(desktop.type("grow"));
  for (int line = 2; line <= 7; ++line) ASSERT_TRUE(desktop.press("shift+Return"));
  ASSERT_TRUE(desktop.wait_for("document.querySelector('.chat-input').offsetHeight > 100"));
  EXPECT_TRUE(desktop.wait_for(fmt::format("{} <= 32", kDistanceToEnd), std::chrono::seconds(5)))
      << desktop.read(kDistanceToEnd) << " px from the end";
  EXPECT_TRUE(desktop.screenshot("webkit-chat-grown-composer"));

  // An image that another program put on the X clipboard, pasted with Ctrl+V: it becomes an attachment.
  ASSERT_TRUE(desktop.press("ctrl+a BackSpace"));
  const std::string put_image =
      "xclip -selection clipboard -t image/png -i " + test::fixture_path("platform/pages/logo.png").string();
  ASSERT_EQ(std::system(put_image.c_str()), 0);
  ASSERT_TRUE(desktop.press("ctrl+v"));
  ASSERT_TRUE(desktop.wait_for("document.querySelector('.chat-attachment img')?.src.startsWith('data:image/png;base64,')"));
  EXPECT_EQ(desktop.read("document.querySelector('.chat-input').value"), "");
  EXPECT_TRUE(desktop.screenshot("webkit-chat-pasted-image"));
}

}  // namespace chat_composer_desktop_test
}  // namespace orvane
