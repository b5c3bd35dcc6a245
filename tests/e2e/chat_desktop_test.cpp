// The chat page in the real WebKitGTK main window: a new user who chose their
// own model services in onboarding opens the chat, types a question and
// presses Return; the question goes through the bridge to the chat subsystem
// and a model on this machine (@copilotkit/aimock), and its answer, reached
// after a tool ran, shows in the page and stays in the stored conversation.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "chat/session_store.h"
#include "e2e/webkit_desktop.h"
#include "support/files.h"
#include "support/model_peers.h"

namespace orvane {
namespace chat_desktop_test {

using nlohmann::json;

constexpr const char* kAnswer = "It is noon where you are.";

TEST(ChatDesktop, AQuestionTypedInTheMainWindowIsAnsweredByTheModel) {
  const test::ModelPeer model = test::ModelPeer::aimock(test::fixture_path("peers/aimock_chat"));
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
  ASSERT_TRUE(desktop.open_chat_as_new_user());
  ASSERT_TRUE(desktop.click("document.querySelector('.chat-input')"));
  ASSERT_TRUE(desktop.wait_for("document.activeElement === document.querySelector('.chat-input')"));
  ASSERT_TRUE(desktop.type("what time is it"));
  ASSERT_TRUE(desktop.wait_for("document.querySelector('.chat-input').value === 'what time is it'"));
  // The loading cover is for the page's start: from the first send on it
  // never comes over the conversation, not even for a frame.
  ASSERT_EQ(desktop.read("window.coverShown = false; new MutationObserver(() => {"
                         " window.coverShown ||= document.querySelector('.chat-loading-cover') !== null; })"
                         ".observe(document.body, { childList: true, subtree: true }); true"),
            true);
  ASSERT_TRUE(desktop.press("Return"));

  ASSERT_TRUE(desktop.wait_for(fmt::format("[...document.querySelectorAll('.chat-message.assistant:not(.streaming)')]"
                                           ".some((message) => message.textContent.includes('{}'))",
                                           kAnswer)));
  EXPECT_EQ(desktop.read("[...document.querySelectorAll('.chat-message.user')]"
                         ".map((message) => message.textContent.includes('what time is it'))"),
            json::array({true}));
  EXPECT_EQ(desktop.read("document.querySelector('.chat-input').value"), "");
  EXPECT_EQ(desktop.read("window.coverShown"), false) << "the loading cover came over the first message";

  // Asked twice: the question, then again with the tool's result.
  const json journal = json::parse(model.journal());
  ASSERT_EQ(journal.size(), 2u) << journal.dump();
  EXPECT_EQ(journal[0]["body"]["messages"].back()["content"], "what time is it");
  EXPECT_EQ(journal[1]["body"]["messages"].back()["role"], "tool");

  // The conversation is kept with the answer last.
  ASSERT_TRUE(desktop.wait_for("document.querySelector('.chat-round-button.send')"));
  std::ifstream stored_file(chat::chat_session_file(desktop.config_dir()));
  const json stored = json::parse(stored_file, nullptr, false);
  ASSERT_TRUE(stored.is_object()) << "no stored conversation";
  const json& messages = stored["messages"];
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front()["content"][0]["text"], "what time is it");
  EXPECT_EQ(messages.back()["role"], "assistant");
  EXPECT_EQ(messages.back()["content"][0]["text"], kAnswer);
}

}  // namespace chat_desktop_test
}  // namespace orvane
