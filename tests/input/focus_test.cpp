#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "input/focus_capture.h"
#include "input/focus_info_json.h"
#include "json/read_write.h"
#include "log/log.h"
#include "support/files.h"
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

// A program as the user knows it, however the process runs it.
TEST_F(FocusFromProc, NamesTheProgramItsUserKnows) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string executable;  // as the kernel reads the link
    std::string command_line;
    std::string path;
    std::string name;
  };
  const Case cases[] = {
      {"replaced on disk while it runs", "/opt/wechat/wechat (deleted)", "", "/opt/wechat/wechat", "wechat"},
      {"a Windows program under Wine's preloader", "/usr/lib/wine/wine64-preloader",
       "C:\\Program Files\\Tencent\\WeChat\\WeChat.exe\0--flag\0"s,
       "C:\\Program Files\\Tencent\\WeChat\\WeChat.exe", "WeChat"},
      {"started through wine64 by its Unix path", "/usr/bin/wine64",
       "/usr/bin/wine64\0/home/u/.wine/drive_c/Feishu/Feishu.EXE\0"s,
       "/home/u/.wine/drive_c/Feishu/Feishu.EXE", "Feishu.EXE"},
      {"Wine's own loader with no program", "/usr/bin/wine", "wine\0--version\0"s, "/usr/bin/wine",
       "wine"},
      {"an ordinary program's .exe argument is its own business", "/usr/bin/7z",
       "7z\0x\0setup.exe\0"s, "/usr/bin/7z", "7z"},
  };
  std::uint32_t pid = 100;
  for (const Case& c : cases) {
    add_process(++pid, c.executable);
    if (!c.command_line.empty()) test::write_file(proc_.path() / std::to_string(pid) / "cmdline", c.command_line);
    const auto info = capture({5, pid, "t", std::nullopt});
    ASSERT_TRUE(info) << c.what;
    EXPECT_EQ(info->app_executable, c.path) << c.what;
    EXPECT_EQ(info->app_name, c.name) << c.what;
  }
}

// A file whose own name ends in " (deleted)" keeps it while it is the one running.
TEST_F(FocusFromProc, AFileNamedDeletedKeepsItsName) {
  const auto program = proc_.path() / "tool (deleted)";
  test::write_file(program, "#!/bin/sh\n");
  add_process(9, program.string());
  EXPECT_EQ(capture({5, 9, "t", std::nullopt})->app_executable, program.string());
}

// The same with processes of this machine: a program replaced on disk while
// it runs, and one started as Wine's preloader starts a Windows program.
TEST(ProcessProgram, RealProcessesNameTheirPrograms) {
  test::TempDir dir;
  namespace fs = std::filesystem;
  const auto start = [](std::vector<std::string> argv) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::vector<char*> args;
      for (std::string& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    return pid;
  };
  const auto stop = [](pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  };
  // Its own path until the exec has happened.
  const auto program_once_started = [](pid_t pid, const std::string& wanted) {
    std::string path;
    for (int i = 0; i < 500 && path != wanted; ++i) {
      path = process_program_path(static_cast<std::uint32_t>(pid)).value_or("");
      if (path != wanted) ::usleep(10'000);
    }
    return path;
  };

  const fs::path wechat = dir.path() / "wechat";
  fs::copy_file("/bin/sleep", wechat);
  const pid_t upgraded = start({wechat.string(), "30"});
  ASSERT_EQ(program_once_started(upgraded, wechat.string()), wechat.string());
  fs::copy_file("/bin/sleep", dir.path() / "wechat.new");
  fs::rename(dir.path() / "wechat.new", wechat);  // as a package upgrade does
  EXPECT_TRUE(fs::read_symlink("/proc/" + std::to_string(upgraded) + "/exe").string().ends_with(" (deleted)"));
  EXPECT_EQ(process_program_path(static_cast<std::uint32_t>(upgraded)), wechat.string());
  stop(upgraded);

  const fs::path preloader = dir.path() / "wine64-preloader";
  fs::copy_file("/bin/sleep", preloader);
  const std::string windows = R"(C:\Program Files\Tencent\WeChat\WeChat.exe)";
  const pid_t wine = start({"/bin/bash", "-c", "exec -a '" + windows + "' \"$0\" 30", preloader.string()});
  EXPECT_EQ(program_once_started(wine, windows), windows);
  stop(wine);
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
