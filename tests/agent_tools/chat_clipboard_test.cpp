// The chat's clipboard over the shared body and the fake desktop clipboard:
// every write waits for its one-shot approval, reads never ask, and the
// shared body's answers pass through unchanged.
#include <gtest/gtest.h>

#include "agent/destructive_approval.h"
#include "agent_tools/chat_clipboard.h"
#include "core/runtime/runtime.h"
#include "platform_fake/fake_clipboard.h"

namespace orvane::agent {
namespace {

struct ChatClipboardTest : ::testing::Test {
  ChatClipboardTest() {
    install_destructive_approval_store(context->approval_store);
    context->clipboard = clipboard;
  }

  ToolOutcome call(json::Value arguments) {
    auto task = runtime.spawn(tool->execute(std::move(arguments), context));
    runtime.run_until_idle();
    return std::move(task).join().value();
  }

  std::shared_ptr<platform::fake::FakeClipboard> clipboard = std::make_shared<platform::fake::FakeClipboard>();
  std::shared_ptr<const AgentTool> tool = make_chat_clipboard_tool();
  std::shared_ptr<ToolContext> context = std::make_shared<ToolContext>();
  core::runtime::Runtime runtime{{.worker_threads = 0}};
};

TEST_F(ChatClipboardTest, AWriteWaitsForItsGrantAndThenWritesOnce) {
  const json::Value write = {{"action", "write_text"}, {"text", "hello"}};
  EXPECT_EQ(call(write).error(), kDestructivePending);
  EXPECT_EQ(clipboard->text(), std::nullopt);

  auto pending = take_pending_destructive_operation(context->approval_store);
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->tool, "clipboard");
  EXPECT_EQ(pending->arguments, write);
  ASSERT_TRUE(grant_destructive_operation(context->approval_store, std::move(*pending)));

  auto written = call(write);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->output, "Clipboard updated (5 chars)");
  EXPECT_EQ(clipboard->text(), "hello");
  // The grant was used up: the same write asks again.
  EXPECT_EQ(call(write).error(), kDestructivePending);
  // Image and file writes ask too, before the body looks at their arguments.
  EXPECT_EQ(call({{"action", "write_image"}}).error(), kDestructivePending);
  EXPECT_EQ(call({{"action", "write_file"}, {"path", "/etc/hosts"}}).error(), kDestructivePending);
}

TEST_F(ChatClipboardTest, ReadsGoStraightThroughAndAnActionIsRequired) {
  clipboard->hold_text("copied");
  auto read = call({{"action", "read_text"}});
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->output, "copied");
  EXPECT_FALSE(take_pending_destructive_operation(context->approval_store));
  // Unknown actions are the shared body's to answer.
  EXPECT_TRUE(call({{"action", "paint"}}).error().starts_with("Unknown action 'paint'"));
  EXPECT_EQ(call({{"text", "x"}}).error(), "Missing required parameter: action");
  EXPECT_EQ(call({{"action", 3}}).error(), "Missing required parameter: action");

  EXPECT_EQ(tool->name(), "clipboard");
  EXPECT_TRUE(tool->definition().description.ends_with("Do not ask for confirmation in chat first."));
}

}  // namespace
}  // namespace orvane::agent
