// The desktop files the application owns: the autostart entry and the URL
// scheme handler, plus the opener's argument vectors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform_linux/url_scheme_registration.h"
#include "platform_linux/xdg_autostart.h"
#include "platform_linux/xdg_opener.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::platform::linux_desktop {
namespace {

using test::read_file;

// The temporary stream is flushed and closed at the end of the statement, so the text is complete
// before the file is read, made executable or run. An existing file is replaced; a missing parent
// folder is not created.
void write_file(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// A stand-in for xdg-open / xdg-mime that writes its arguments, one per line, to "<its folder>/args".
std::filesystem::path make_recorder(const test::TempDir& dir) {
  // The script finds its folder from $0 and writes to a temporary name first. The rename makes
  // "args" appear in one step, so a reader that sees the file sees all of it. Calling this twice
  // on one folder rewrites the same script.
  const auto program = dir / "recorder";
  write_file(program,
             "#!/bin/sh\nout=\"$(dirname \"$0\")/args\"\nprintf '%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
  chmod(program.c_str(), 0755);
  return program;
}

// The opener starts its program detached; wait until the recorder has written.
std::string recorded_args(const test::TempDir& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(dir / "args") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  std::string text = read_file(dir / "args");
  // Removed so that the next call waits for the next launch instead of reading this one again.
  std::filesystem::remove(dir / "args");
  return text;
}

TEST(XdgAutostart, EnableWritesTheEntryWithTheAutostartArgument) {
  test::TempDir dir;
  // The space in the path forces quotes around the program in the Exec line, and the "autostart"
  // folder is missing until enable creates it.
  XdgAutostart autostart(dir / "autostart" / "orvane.desktop", "/opt/Orvane App/orvane");
  EXPECT_EQ(autostart.is_enabled(), false);
  // Two layers: the outer result says that reading worked, the inner optional that there is no
  // command line. A missing entry is not an error.
  EXPECT_EQ(autostart.read_command_line().value(), std::nullopt);

  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled(), true);
  EXPECT_EQ(autostart.read_command_line().value(), std::optional<std::string>("\"/opt/Orvane App/orvane\" --autostart"));
  EXPECT_THAT(read_file(dir / "autostart" / "orvane.desktop"),
              testing::AllOf(testing::StartsWith("[Desktop Entry]\n"), testing::HasSubstr("\nType=Application\n"),
                             testing::HasSubstr("\nExec=\"/opt/Orvane App/orvane\" --autostart\n")));

  ASSERT_TRUE(autostart.disable());
  EXPECT_EQ(autostart.is_enabled(), false);
  ASSERT_TRUE(autostart.disable()) << "removing a missing entry succeeds";
}

TEST(XdgAutostart, ReadsTheCommandLineOfAnExistingEntry) {
  test::TempDir dir;
  const auto entry = dir / "orvane.desktop";
  XdgAutostart autostart(entry, "/usr/bin/orvane");
  struct Case {
    const char* text;
    std::optional<std::string> command_line;
  };
  // An entry switched off by Hidden=true or by X-GNOME-Autostart-enabled=false reads like an
  // absent one, even with an Exec line. Exec counts only inside [Desktop Entry], so /elsewhere is
  // skipped. The escaped literal puts two backslashes into the file, which unescape to the single
  // one in C:\path.
  const Case cases[] = {
      {"[Desktop Entry]\nName=Orvane\nExec=/usr/bin/orvane\n", "/usr/bin/orvane"},
      {"[Desktop Entry]\nExec=\"/usr/bin/or vane\" --autostart\nHidden=true\n", std::nullopt},
      {"[Desktop Entry]\nExec=/a\nX-GNOME-Autostart-enabled=false\n", std::nullopt},
      {"[Other Group]\nExec=/elsewhere\n[Desktop Entry]\nExec=C:\\\\path\n", "C:\\path"},
      {"[Desktop Entry]\nName=no exec\n", std::nullopt},
  };
  for (const Case& c : cases) {
    // One XdgAutostart serves all cases, so it has to read the file anew on each call.
    write_file(entry, c.text);
    EXPECT_EQ(autostart.read_command_line().value(), c.command_line) << c.text;
  }
  ASSERT_TRUE(autostart.write_command_line("/usr/bin/orvane --autostart"));
  EXPECT_EQ(autostart.read_command_line().value(), std::optional<std::string>("/usr/bin/orvane --autostart"));
}

TEST(XdgOpener, HandsTargetsToTheLauncherAsOneArgumentEach) {
  test::TempDir dir;
  XdgOpener opener(make_recorder(dir).string());
  // Shell syntax in a URL stays part of the one argument.
  ASSERT_TRUE(opener.open_url("https://example.com/?q=a;touch${IFS}/tmp/x&b=$(id)"));
  // The recorder prints one line per argument, so a single line equal to the URL shows that it was
  // neither split nor expanded.
  EXPECT_EQ(recorded_args(dir), "https://example.com/?q=a;touch${IFS}/tmp/x&b=$(id)\n");
  ASSERT_TRUE(opener.open_url("mailto:help@example.com"));
  EXPECT_EQ(recorded_args(dir), "mailto:help@example.com\n");

  std::filesystem::create_directory(dir / "folder with space");
  write_file(dir / "folder with space" / "note.md", "x");
  ASSERT_TRUE(opener.open_path(dir / "folder with space"));
  // The spaces in the folder name would show up as three lines if the path were split.
  EXPECT_EQ(recorded_args(dir), (dir / "folder with space").string() + "\n");
  // Without a file manager on the session bus the folder that holds the file opens.
  ASSERT_TRUE(opener.reveal(dir / "folder with space" / "note.md"));
  EXPECT_EQ(recorded_args(dir), (dir / "folder with space").string() + "\n");
}

TEST(XdgOpener, RefusesOtherSchemesAndMissingPaths) {
  test::TempDir dir;
  XdgOpener opener(make_recorder(dir).string());
  // Besides two schemes that are not allowed, the list holds a word the launcher would take for an
  // option and a plain path without a scheme.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "-h", "/usr/bin/xterm"}) {
    const auto result = opener.open_url(url);
    ASSERT_FALSE(result) << url;
    EXPECT_EQ(result.error(), std::string("Not allowed to open url ") + url);
  }
  EXPECT_FALSE(opener.open_path(dir / "missing"));
  EXPECT_FALSE(opener.reveal(dir / "missing"));
  // The recorder writes this file whenever it runs, so its absence stands for no launch.
  EXPECT_FALSE(std::filesystem::exists(dir / "args"));
}

TEST(UrlSchemeRegistration, WritesTheHandlerEntryAndMakesItTheDefault) {
  test::TempDir dir;
  const std::vector<std::string> schemes{"orvane", "app.kestova.desktop"};
  // The fields are the folder for the entry, the executable, the schemes and the program that sets
  // the default handler. The folder does not exist yet.
  ASSERT_TRUE(register_url_scheme({dir / "applications", "/usr/bin/orvane", schemes, make_recorder(dir).string()}));
  EXPECT_EQ(read_file(dir / "applications" / "com.orvane.voice-typing.desktop"),
            url_handler_desktop_entry("/usr/bin/orvane", schemes));
  EXPECT_THAT(url_handler_desktop_entry("/usr/bin/orvane", schemes),
              testing::AllOf(testing::HasSubstr("\nExec=/usr/bin/orvane %u\n"),
                             testing::HasSubstr("\nMimeType=x-scheme-handler/orvane;x-scheme-handler/app.kestova.desktop;\n")));
  // Read without waiting, unlike the opener's output: registration runs its program to the end
  // before it returns. Both schemes go into one call, after the name of the entry.
  EXPECT_EQ(read_file(dir / "args"),
            "default\ncom.orvane.voice-typing.desktop\nx-scheme-handler/orvane\nx-scheme-handler/app.kestova.desktop\n");

  // Unchanged: later starts neither write nor set the default again.
  std::filesystem::remove(dir / "args");
  ASSERT_TRUE(register_url_scheme({dir / "applications", "/usr/bin/orvane", schemes, make_recorder(dir).string()}));
  // The entry on disk already equals the one that would be written, and that match is what skips
  // the program.
  EXPECT_FALSE(std::filesystem::exists(dir / "args"));

  // A moved executable is registered anew; when that fails, the next start tries again.
  EXPECT_FALSE(register_url_scheme({dir / "applications", "/opt/orvane", schemes, "false"}));
  // "false" exits with a failure, and the new entry is taken away again. Left in place, it would
  // match at the next start and the default would never be set.
  EXPECT_FALSE(std::filesystem::exists(dir / "applications" / "com.orvane.voice-typing.desktop"));

  // One that never ends is stopped at its limit (the application's exit waits for this work).
  const auto stalling = dir / "stalling";
  // exec replaces the shell with sleep, so the process that gets stopped is the sleeping one and
  // no child stays behind.
  write_file(stalling, "#!/bin/sh\nexec sleep 600\n");
  chmod(stalling.c_str(), 0755);
  // The last field cuts the limit to 200 ms, so the test does not sit through the 600 second
  // sleep.
  auto stalled = register_url_scheme({dir / "applications", "/opt/orvane", schemes, stalling.string(), std::chrono::milliseconds(200)});
  ASSERT_FALSE(stalled);
  EXPECT_THAT(stalled.error(), testing::HasSubstr("no answer within 200 ms"));
  EXPECT_FALSE(std::filesystem::exists(dir / "applications" / "com.orvane.voice-typing.desktop"));
}

}  // namespace
}  // namespace orvane::platform::linux_desktop
