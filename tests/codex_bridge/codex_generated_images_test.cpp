/*
 * Follows generated images from the paths named in notifications to copies under the app's
 * temporary folder and delivery through the clipboard. The first tests call the collecting,
 * selecting, copying and inspecting functions directly. The later ones print a scripted turn from
 * a fake app-server, run the real turn loop over it, and use a fake clipboard tool that records
 * its arguments. The tests share a fixture that points CODEX_HOME and HOME into one temporary
 * folder, so lookups stay inside it.
 */
#include "codex_bridge/codex_generated_images.h"

#include <gtest/gtest.h>

#include <fstream>

#include "codex_bridge/codex_turn_loop.h"
#include "codex_bridge_kit.h"
#include "core/runtime/runtime.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

namespace fs = std::filesystem;
using boost::asio::awaitable;
using namespace testing;

// The content is filler, so the accepted cases below also show that the checks go by place, size
// and name and not by an image header.
void write_bytes(const fs::path& path, std::size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// A configuration folder and a Codex home whose generated images are trusted.
struct GeneratedImages : ::testing::Test {
  // Must come first: the paths and environment variables below are initialised from it in
  // declaration order.
  test::TempDir folder;
  fs::path config = folder / "config";
  fs::path codex_home = folder / "codex-home";
  test::ScopedEnv codex_home_variable{"CODEX_HOME", (folder / "codex-home").string()};
  test::ScopedEnv home_variable{"HOME", (folder / "home").string()};

  void SetUp() override { fs::create_directories(codex_home / "generated_images"); }
  // The default size of 10 lies inside the accepted range, so a refusal in a test has some other
  // cause.
  fs::path image(const std::string& relative, std::size_t size = 10) {
    const fs::path path = codex_home / "generated_images" / relative;
    write_bytes(path, size);
    return path;
  }
};

TEST_F(GeneratedImages, PathsNamedInNotifications) {
  ImagePaths paths;
  const std::string home = (folder / "home").string();
  collect_generated_image_paths(json::parse(R"({"b":["file://C:/Users/u/.codex/generated_images/t1/a.PNG",
      "C:\\Users\\u\\.codex\\generated_images\\t1\\b.jpg"],
      "a":{"x":" ~/.codex/generated_images/t1/c.webp ","y":"C:/x/generated_images/t1/a.gif","z":"/tmp/plain/d.png",
           "n":7,"dup":"file://C:/Users/u/.codex/generated_images/t1/a.PNG"}})").value(),
                                paths);
  // Members in key order: "a" ("dup", then "x"), then "b".
  EXPECT_EQ(paths, (ImagePaths{"C:/Users/u/.codex/generated_images/t1/a.PNG", home + "/.codex/generated_images/t1/c.webp",
                               "C:\\Users\\u\\.codex\\generated_images\\t1\\b.jpg"}));
  // With HOME unset "~" cannot be expanded, so the path is dropped and not kept as written.
  test::ScopedEnv no_home("HOME", std::nullopt);
  ImagePaths none;
  collect_generated_image_paths(json::Value("~/.codex/generated_images/t1/c.png"), none);
  EXPECT_TRUE(none.empty());
}

TEST_F(GeneratedImages, TheFiveNamedLastAndTheThreadFolderFallback) {
  ImagePaths named;
  for (int i = 0; i < 6; ++i) named.push_back(image("t1/" + std::to_string(i) + ".png"));
  // The list is now 0, 1, 2, gone, 3, 4, 5. The missing file is skipped before counting to five,
  // so images 1 to 5 remain and 0 falls off the front; if it counted, only four would be left.
  named.insert(named.begin() + 3, codex_home / "generated_images" / "t1" / "gone.png");
  EXPECT_EQ(select_recent_images(named), (ImagePaths{named[1], named[2], named[4], named[5], named[6]}));

  const fs::path older = image("th/old.png");
  const fs::path newer = image("th/new.jpg");
  // Set by hand, because two files written back to back can carry the same timestamp.
  fs::last_write_time(older, fs::last_write_time(newer) - std::chrono::hours(1));
  // Written last and still not chosen, so the file type is checked as well as the time.
  image("th/skip.gif");
  EXPECT_EQ(find_thread_generated_image("th", config), newer);
  // The thread id serves as a folder name, so ids holding "..", a slash or a backslash, or only a
  // space, must find nothing.
  for (const char* thread : {"..", "a..b", "t/h", "t\\h", " "}) EXPECT_EQ(find_thread_generated_image(thread, config), std::nullopt) << thread;
}

TEST_F(GeneratedImages, ValidationAndCopies) {
  struct Row {
    fs::path path;
    std::string result;  // the copy's path under config, or the refusal
  };
  // Has a generated_images folder in its path but lies outside the Codex home, so the folder's
  // name alone must not be enough.
  const fs::path outside = folder / "elsewhere" / "generated_images" / "t1" / "a.png";
  write_bytes(outside, 10);
  fs::create_directories(codex_home / "generated_images" / "t1");
  // The link's target is itself an acceptable image inside the trusted folder, so the refusal can
  // only come from the link.
  fs::create_symlink(image("t1/real.png"), codex_home / "generated_images" / "t1" / "link.png");
  // The size limit is inclusive: exactly the largest size is copied, one byte more is refused, and
  // so is zero. A name that is not valid UTF-8 is replaced by generated.png.
  const Row rows[] = {
      {image("t1/largest.png", kLargestGeneratedImage), "tmp/codex-generated-images/t1/largest.png"},
      {image("t1/too-large.png", kLargestGeneratedImage + 1), "生成图片大小超出安全限制"},
      {image("t1/empty.png", 0), "生成图片大小超出安全限制"},
      {codex_home / "generated_images" / "t1" / "link.png", "生成图片不是安全的普通文件"},
      {outside, "生成图片不在受信目录中"},
      {codex_home / "generated_images" / "t1" / "missing.png", "生成图片文件不存在"},
      {image("t1/\xff\xfe.png"), "tmp/codex-generated-images/t1/generated.png"},
  };
  core::runtime::Runtime runtime({.worker_threads = 1});
  for (const auto& row : rows) {
    auto copy = std::move(runtime.spawn(copy_generated_image_to_app_tmp(config, row.path))).join().value();
    EXPECT_EQ(copy ? fs::relative(*copy, config).string() : copy.error(), row.result) << row.path;
  }
  // Reads the copy made by the first row, so it has to stay after the loop.
  auto record = read_generated_image_info(config / "tmp/codex-generated-images/t1/largest.png", false);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->media_type, "image/png");
  EXPECT_EQ(record->size_bytes, kLargestGeneratedImage);
  EXPECT_EQ(read_generated_image_info(image("t1/a.gif"), false).error(), "生成图片格式不支持写入历史");
}

// A turn whose only notification names images; the clipboard tool records its calls.
struct ImageTurn : GeneratedImages {
  // Shared with the tool's closure, so the calls can be read after the turn is over.
  std::shared_ptr<std::vector<json::Value>> clipboard_calls = std::make_shared<std::vector<json::Value>>();
  // Copied into the tool when run() builds it, so set it before calling run().
  bool clipboard_fails = false;

  // Prints the image notification, then `more`, then the completion, which must come last because
  // it ends the turn. The state is a member so that tests can inspect it afterwards.
  Result<CodexTurnOutcome> run(const std::vector<fs::path>& images, const std::vector<std::string>& more = {}) {
    json::Value named = json::Value::array();
    for (const auto& image : images) named.push_back(image.string());
    std::vector<std::string> lines{notification("item/completed", json::write_compact(json::Value{{"item", {{"type", "imageGeneration"}, {"paths", named}}}}))};
    lines.insert(lines.end(), more.begin(), more.end());
    lines.push_back(completed());
    FakeAppServer server(say(lines));
    auto clipboard = fake_tool("clipboard", [calls = clipboard_calls, fails = clipboard_fails](
                                                json::Value arguments, std::shared_ptr<ToolContext>) -> ToolExecution {
      calls->push_back(arguments);
      if (fails) co_return std::unexpected(std::string("no clipboard owner"));
      co_return ToolResult{"clipboard: write_file", "copied", "copied", std::nullopt, false, 3};
    });
    state = run_state(config, &events, {clipboard});
    core::runtime::Runtime runtime({.worker_threads = 2});
    auto task = runtime.spawn([&]() -> awaitable<Result<CodexTurnOutcome>> {
      CodexAppServer session = co_await server.start();
      auto outcome = co_await run_codex_turn_loop(session, state, "th", "tu", nullptr);
      // Ends the script, which would otherwise sleep on for 30 seconds after its last line.
      co_await kill_codex_app_server(session);
      co_return outcome;
    });
    return std::move(task).join().value();
  }
  RunEvents events;
  CodexRunState state;
};

TEST_F(ImageTurn, AnImageAloneIsDeliveredThroughTheClipboard) {
  const fs::path older = image("th/older.png");
  const fs::path newest = image("th/newest.png");
  const auto outcome = run({older, newest});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->text, "已生成图片并复制到剪贴板");
  EXPECT_EQ(outcome->output_mode, RespondOutputMode::notify);
  // The clipboard gets the path of the app's copy, not of the file in the Codex home.
  const fs::path copy = config / "tmp/codex-generated-images/th/newest.png";
  ASSERT_EQ(clipboard_calls->size(), 1u);
  EXPECT_EQ(clipboard_calls->at(0), (json::Value{{"action", "write_file"}, {"path", copy.string()}}));
  ASSERT_EQ(outcome->generated_images.size(), 2u);
  EXPECT_EQ(outcome->generated_images[0].file_name, "older.png");
  EXPECT_FALSE(outcome->generated_images[0].is_answer);
  const GeneratedImageInfo& delivered = outcome->generated_images[1];
  EXPECT_EQ(delivered.path, copy);
  EXPECT_TRUE(delivered.clipboard_attempted && delivered.copied_to_clipboard && delivered.is_answer);
  // The script made no tool call; the one counted is the clipboard write that the turn loop itself
  // started.
  EXPECT_EQ(outcome->usage.tool_calls, 1u);
  EXPECT_EQ(events.payloads("agent-event").back()["id"], "codex-generated-image-clipboard");
}

TEST_F(ImageTurn, AnImageThatCannotBeCopiedNeverReachesTheClipboard) {
  // The path is named in the notification but fails the trusted folder check when copied. The turn
  // still succeeds, with a warning in place of the usual text.
  const fs::path outside = folder / "elsewhere" / "generated_images" / "th" / "a.png";
  write_bytes(outside, 10);
  const auto outcome = run({outside});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->text, "图片已生成，但复制到剪贴板失败。请打开本条详情查看或重试。");
  EXPECT_EQ(outcome->output_mode, RespondOutputMode::notify_warning);
  EXPECT_TRUE(clipboard_calls->empty());
  EXPECT_TRUE(outcome->generated_images.empty());
}

TEST_F(ImageTurn, AFailedClipboardWriteGivesTheWarning) {
  clipboard_fails = true;
  const auto outcome = run({image("th/a.png")});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->output_mode, RespondOutputMode::notify_warning);
  ASSERT_EQ(outcome->generated_images.size(), 1u);
  // Attempted but not copied: the two flags together tell a failed write from one that was never
  // tried, and the image stays in the outcome.
  EXPECT_TRUE(outcome->generated_images[0].clipboard_attempted);
  EXPECT_FALSE(outcome->generated_images[0].copied_to_clipboard);
  EXPECT_EQ(state.tool_executions.back().status, "error");
  EXPECT_EQ(events.payloads("agent-event").back()["error"], "no clipboard owner");
}

TEST_F(ImageTurn, WithReplyTextEveryImageIsKeptAndNothingCopied) {
  // The reply text is the answer here, so both images are only recorded with the outcome.
  const auto outcome = run({image("th/a.png"), image("th/b.png")}, {delta("m", "Here are two.")});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(outcome->text, "Here are two.");
  EXPECT_EQ(outcome->generated_images.size(), 2u);
  EXPECT_TRUE(clipboard_calls->empty());
}

TEST_F(ImageTurn, WithoutANamedImageTheThreadFolderIsSearched) {
  image("th/found.webp");
  // The notification carries an empty path list, so the search falls back to the folder named
  // after the thread id "th".
  const auto outcome = run({});
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  ASSERT_EQ(outcome->generated_images.size(), 1u);
  EXPECT_EQ(outcome->generated_images[0].media_type, "image/webp");
}

}  // namespace
}  // namespace orvane::agent::codex
