#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "input/focus_capture.h"
#include "input/focus_info_json.h"
#include "json/read_write.h"
#include "log/log.h"
#include "support/temp_dir.h"

namespace orvane::input {
namespace {

TEST(FocusCapture, AppNameDropsEveryTrailingExeCaseSensitively) {
  EXPECT_EQ(app_name_from_path("C:\\x/notepad.exe"), "notepad");
  EXPECT_EQ(app_name_from_path("/opt/APP.EXE"), "APP.EXE");
  EXPECT_EQ(app_name_from_path("/opt/a.exe.exe"), "a");
  EXPECT_EQ(app_name_from_path("gedit"), "gedit");
}

class FocusFromProc : public testing::Test {
 protected:
  // A process directory with an "exe" link, as /proc has it.
  void add_process(std::uint32_t pid, const std::string& executable) {
    const auto dir = proc_.path() / std::to_string(pid);
    std::filesystem::create_directories(dir);
    if (!executable.empty()) std::filesystem::create_symlink(executable, dir / "exe");
  }
  std::optional<FocusInfo> capture(const WindowFacts& window) {
    return focus_info_from_window(window, proc_.path().string());
  }
  orvane::test::TempDir proc_;
};

TEST_F(FocusFromProc, NamesTheWindowAndItsProcess) {
  add_process(4242, "/usr/bin/gedit");
  const auto info = capture({0x1'0000'2A00, 4242, "notes.txt", "Gedit"});
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, (FocusInfo{"gedit", std::nullopt, "/usr/bin/gedit", 4242u, 0x2A00u, "Gedit", "notes.txt"}));
}

TEST_F(FocusFromProc, EmptyTitleAndClassAreNone) {
  add_process(7, "/bin/app.exe");
  const auto info = capture({5, 7, "", std::nullopt});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->app_name, "app");
  EXPECT_FALSE(info->window_title);
  EXPECT_FALSE(info->window_class);
}

TEST_F(FocusFromProc, TitleWithBrokenUtf8IsRepaired) {
  add_process(7, "/bin/app");
  EXPECT_EQ(capture({5, 7, "a\xFF", std::nullopt})->window_title, "a\xEF\xBF\xBD");
}

TEST_F(FocusFromProc, UnknownProcessGivesNothingAndUnreadableExecutableGivesUnknown) {
  log::Capture log;
  EXPECT_FALSE(capture({5, 0, "t", std::nullopt}));
  EXPECT_FALSE(capture({5, 99, "t", std::nullopt}));
  add_process(8, "");
  const auto info = capture({5, 8, "t", std::nullopt});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->app_name, "Unknown");
  EXPECT_FALSE(info->app_executable);
  const auto lines = log.messages();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[FocusInfo] Failed to get process ID");
  EXPECT_TRUE(lines[1].starts_with("[FocusInfo] Failed to open process: "));
  EXPECT_TRUE(lines[2].starts_with("[FocusInfo] Failed to get executable path: "));
}

TEST(FocusInfoJson, ObjectAndArrayForms) {
  auto only_name = json::read_text<FocusInfo>(R"({"app_name": "Code", "unknown": 1})");
  ASSERT_TRUE(only_name) << only_name.error();
  FocusInfo code;
  code.app_name = "Code";
  EXPECT_EQ(*only_name, code);

  auto array = json::read_text<FocusInfo>(R"(["Code", null, null, 12, 34, null, null])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->app_pid, 12u);
  EXPECT_EQ(array->window_id, 34u);

  const std::pair<std::string_view, std::string_view> failures[] = {
      {R"({"window_title": "x"})", "missing field `app_name`"},
      {R"({"app_name": "a", "app_name": "b"})", "duplicate field `app_name`"},
      {R"(["Code", null, null, 12, 34, null])", "expected struct FocusInfo with 7 elements"},
      {R"(["Code", null, null, 12, 34, null, null, 1])", ""},
      {R"({"app_name": "a", "app_pid": -1})", "expected u32"},
      {R"({"app_name": "a", "window_id": 4294967296})", "expected u32"},
      {R"("Code")", "FocusInfo"},
  };
  for (const auto& [text, fragment] : failures) {
    auto read = json::read_text<FocusInfo>(text);
    ASSERT_FALSE(read) << text;
    EXPECT_NE(read.error().find(fragment), std::string::npos) << text << " -> " << read.error();
  }
}

}  // namespace
}  // namespace orvane::input
