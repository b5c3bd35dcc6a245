// open_url through the registry with the recording opener: what opens, the
// titles and previews cut by bytes, the URL policy before the opener, and
// the chat form's one-shot approval.
#include "agent_tools/open_url.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/destructive_approval.h"
#include "agent_tools/tool_registry.h"
#include "core/runtime/runtime.h"
#include "platform_fake/fake_desktop_services.h"
#include "support/runtime_options.h"

namespace orvane::agent {
namespace {

using json::Value;

// Sends open_url calls through two registries, one holding the plain tool and one the chat form,
// and checks both the returned outcome and what reached the opener. Both contexts share one
// recording opener, so its list covers voice and chat calls alike. Only chat_ gets an approval
// store, and that difference decides whether the chat form answers with a pending or a blocked
// refusal. call() spawns the registry's execution on the fixture's runtime and joins it before
// returning, so checks on the opener follow a finished call.
class OpenUrlTool : public ::testing::Test {
 protected:
  OpenUrlTool() {
    registry_.set_log_enabled(false);
    chat_registry_.set_log_enabled(false);
    registry_.register_agent_tool(make_open_url_tool());
    chat_registry_.register_agent_tool(make_chat_open_url_tool());
    voice_->opener = opener_;
    chat_->opener = opener_;
    install_destructive_approval_store(chat_->approval_store);
  }
  ToolOutcome call(ToolRegistry& registry, Value arguments, std::shared_ptr<ToolContext> context) {
    return runtime_.spawn(registry.execute_registered_tool("open_url", std::move(arguments), std::move(context)))
        .join()
        .value();
  }
  std::shared_ptr<platform::fake::FakeOpener> opener_ = std::make_shared<platform::fake::FakeOpener>();
  std::shared_ptr<ToolContext> voice_ = std::make_shared<ToolContext>();
  std::shared_ptr<ToolContext> chat_ = std::make_shared<ToolContext>();
  core::runtime::Runtime runtime_{test::two_workers()};
  ToolRegistry registry_, chat_registry_;
};

TEST_F(OpenUrlTool, OpensAndCutsTitleAndPreviewByBytes) {
  // The prefix is 20 bytes, so 40 letters bring the URL to exactly 60, the longest the title shows
  // whole.
  const std::string sixty = "https://example.com/" + std::string(40, 'a');
  ASSERT_EQ(sixty.size(), 60u);
  auto opened = call(registry_, {{"url", sixty}}, voice_);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->title, "open_url: " + sixty);
  EXPECT_EQ(opened->output, "Opened in browser: " + sixty);
  // The preview has a tighter limit than the title: the same URL is cut here after 50 bytes.
  EXPECT_EQ(opened->preview, "Opened: " + sixty.substr(0, 50) + "...");
  EXPECT_FALSE(opened->data);
  EXPECT_THAT(opener_->opened(), ::testing::ElementsAre("url " + sixty));

  // 61 bytes are cut; a character across byte 60 goes whole.
  EXPECT_EQ(call(registry_, {{"url", sixty + "b"}}, voice_)->title, "open_url: " + sixty + "...");
  // The URL is 62 bytes long. A cut at 60 would split the two-byte character, so the title keeps
  // 59 bytes and stays valid UTF-8.
  const std::string wide = "https://example.com/" + std::string(39, 'a') + "\u00e9z";  // é spans bytes 60 and 61
  EXPECT_EQ(call(registry_, {{"url", wide}}, voice_)->title, "open_url: " + wide.substr(0, 59) + "...");
}

TEST_F(OpenUrlTool, RefusalsComeBeforeTheOpener) {
  EXPECT_EQ(call(registry_, Value::object(), voice_).error(), "Missing required parameter: url");
  EXPECT_EQ(call(registry_, {{"url", "http://example.com/"}}, voice_).error(),
            "Only HTTPS URLs are allowed (HTTP is only permitted for localhost)");
  EXPECT_EQ(call(registry_, {{"url", "https://192.168.0.1/admin"}}, voice_).error(),
            "Access to private/reserved IP address '192.168.0.1' is blocked");
  // None of the three refusals above reached the opener; this must be checked before the calls
  // below, which get past the URL policy.
  EXPECT_TRUE(opener_->opened().empty());
  opener_->fail_with("no browser");
  EXPECT_EQ(call(registry_, {{"url", "https://example.com/"}}, voice_).error(), "Failed to open URL: no browser");
  // A fresh context has no opener at all, which gives an error of its own and not a crash.
  EXPECT_EQ(call(registry_, {{"url", "https://example.com/"}}, std::make_shared<ToolContext>()).error(),
            "Failed to open URL: no system opener in this run");
}

TEST_F(OpenUrlTool, ChatOpensOnlyTheApprovedUrlOnce) {
  const Value call_arguments = {{"url", "https://example.com/a"}};
  // The first call opens nothing but leaves a pending operation in the store, which the test then
  // takes out and grants as a user's approval would.
  EXPECT_EQ(call(chat_registry_, call_arguments, chat_).error(), kDestructivePending);
  EXPECT_TRUE(opener_->opened().empty());
  auto pending = take_pending_destructive_operation(chat_->approval_store);
  ASSERT_TRUE(pending);
  ASSERT_TRUE(grant_destructive_operation(chat_->approval_store, std::move(*pending)));
  // The grant is tied to the arguments: another URL is refused, and the grant for the first one
  // survives that attempt, as the next call shows.
  EXPECT_EQ(call(chat_registry_, {{"url", "https://example.com/b"}}, chat_).error(), kDestructivePending);
  ASSERT_TRUE(call(chat_registry_, call_arguments, chat_));
  // The successful call used up the grant, so the same URL needs approval again.
  EXPECT_EQ(call(chat_registry_, call_arguments, chat_).error(), kDestructivePending);
  EXPECT_THAT(opener_->opened(), ::testing::ElementsAre("url https://example.com/a"));
  // A run without approvals opens nothing.
  EXPECT_EQ(call(chat_registry_, call_arguments, voice_).error(), kDestructiveBlocked);
}

}  // namespace
}  // namespace orvane::agent
