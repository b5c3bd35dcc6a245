// A Codex turn that produced only an image, on the real X clipboard: the
// checked copy is what another program (xclip) pastes, and an image that
// cannot be copied leaves the clipboard as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "codex_bridge/codex_turn_loop.h"
#include "agent_tools/clipboard.h"
#include "codex_bridge/codex_bridge_kit.h"
#include "core/runtime/runtime.h"
#include "platform_linux/x11_clipboard.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

namespace fs = std::filesystem;
using boost::asio::awaitable;
using namespace testing;
using platform::linux_desktop::X11Clipboard;

// Asks for the clipboard from a separate process, as another program would when pasting. Under X
// the owner of the selection serves the data, so the fixture's clipboard must still be open.
std::string pasted_uris() {
  return test::run_child({"/usr/bin/xclip", "-selection", "clipboard", "-t", "text/uri-list", "-o"}).out;
}

// The order of the members matters: config and CODEX_HOME are built from folder, and on the way
// out the variable is restored before the folder is removed.
struct ImageOnTheClipboard : ::testing::Test {
  test::TempDir folder;
  fs::path config = folder / "config";
  test::ScopedEnv codex_home{"CODEX_HOME", (folder / "codex-home").string()};
  std::shared_ptr<X11Clipboard> clipboard;

  void SetUp() override {
    auto opened = X11Clipboard::open();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    clipboard = std::move(*opened);
  }
  // The turn names an image and completes without any agent message, so the reply text has to come
  // from the loop itself.
  Result<CodexTurnOutcome> turn_naming(const fs::path& image) {
    FakeAppServer server(say({notification("item/completed", json::write_compact(json::Value{
                                                                  {"item", {{"type", "imageGeneration"}, {"path", image.string()}}}})),
                              completed()}));
    CodexRunState state = run_state(config, nullptr, {make_clipboard_tool()});
    // Both turns of the test share this one clipboard, so the second finds what the first left
    // there.
    state.tool_context->clipboard = clipboard;
    core::runtime::Runtime runtime({.worker_threads = 2});
    auto task = runtime.spawn([&]() -> awaitable<Result<CodexTurnOutcome>> {
      CodexAppServer session = co_await server.start();
      auto outcome = co_await run_codex_turn_loop(session, state, "th", "tu", nullptr);
      co_await kill_codex_app_server(session);
      co_return outcome;
    });
    return std::move(task).join().value();
  }
};

TEST_F(ImageOnTheClipboard, TheCheckedCopyIsPastedAndAFailedCopyChangesNothing) {
  const fs::path image = folder / "codex-home" / "generated_images" / "th" / "cat.png";
  fs::create_directories(image.parent_path());
  // The file begins with the eight-byte PNG signature and then holds plain text: the copy is
  // accepted without the picture being decoded.
  std::ofstream(image, std::ios::binary) << "\x89PNG\r\n\x1a\n not really decoded";
  const auto delivered = turn_naming(image);
  ASSERT_TRUE(delivered.has_value()) << delivered.error();
  EXPECT_EQ(delivered->text, "已生成图片并复制到剪贴板");
  const fs::path copy = config / "tmp" / "codex-generated-images" / "th" / "cat.png";
  // The clipboard names the copy under config, not the original. Lines of a text/uri-list end in
  // CR LF, and canonical() resolves links in the temporary path.
  EXPECT_EQ(pasted_uris(), "file://" + fs::canonical(copy).string() + "\r\n");
  ASSERT_EQ(delivered->generated_images.size(), 1u);
  EXPECT_TRUE(delivered->generated_images[0].is_answer);
  EXPECT_TRUE(delivered->generated_images[0].copied_to_clipboard);

  // The same tail, generated_images/th, but not under CODEX_HOME.
  const fs::path outside = folder / "elsewhere" / "generated_images" / "th" / "dog.png";
  fs::create_directories(outside.parent_path());
  std::ofstream(outside, std::ios::binary) << "png";
  const auto refused = turn_naming(outside);
  // A failed copy does not fail the turn: the outcome is still a reply, delivered as a warning.
  ASSERT_TRUE(refused.has_value()) << refused.error();
  EXPECT_EQ(refused->text, "图片已生成，但复制到剪贴板失败。请打开本条详情查看或重试。");
  EXPECT_EQ(refused->output_mode, RespondOutputMode::notify_warning);
  EXPECT_EQ(pasted_uris(), "file://" + fs::canonical(copy).string() + "\r\n");
}

}  // namespace
}  // namespace orvane::agent::codex
