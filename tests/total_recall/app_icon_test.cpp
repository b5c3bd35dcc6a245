// From an icon source to a PNG data URL: the icon location's path and index,
// %VAR% references, and which of the desktop's look-ups a source reaches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/base64.h"
#include "platform_fake/fake_installed_apps.h"
#include "support/temp_dir.h"
#include "total_recall/app_icon.h"

namespace orvane::total_recall {
namespace {

namespace fs = std::filesystem;

// Builds the expected value from plain bytes. Since these tests compare the encoded bytes and
// decode no image, short words such as "notes" can stand for a PNG.
std::string data_url(std::string_view png) { return "data:image/png;base64," + core::base64_encode(png); }

TEST(IconLocation, PathAndIndex) {
  struct Case {
    const char* text;
    IconLocation expected;
  };
  // A quoted path ends at its closing quote, or at the end of the text if there is none, and a
  // tail that is not a comma and a number leaves the index at 0. Without quotes the text is split
  // only where a whole number follows the comma and a path precedes it. So "A,B\app.exe", "+-3",
  // ",5" and 99999999999, which is too large for a 32-bit int, all stay part of the path.
  const Case cases[] = {
      {R"("C:\Program Files\App\app.exe",-101)", {R"(C:\Program Files\App\app.exe)", -101}},
      {R"("C:\Program Files\App\app.exe" , 7 )", {R"(C:\Program Files\App\app.exe)", 7}},
      {R"("C:\App\app.exe" trailing)", {R"(C:\App\app.exe)", 0}},
      {R"("C:\App\app.exe",x)", {R"(C:\App\app.exe)", 0}},
      {R"("C:\App\app.exe)", {R"(C:\App\app.exe)", 0}},
      {R"(C:\Apps\A,B\app.exe)", {R"(C:\Apps\A,B\app.exe)", 0}},
      {R"(C:\Windows\shell32.dll, +3)", {R"(C:\Windows\shell32.dll)", 3}},
      {R"(C:\Windows\shell32.dll,+-3)", {R"(C:\Windows\shell32.dll,+-3)", 0}},
      {R"(C:\Windows\shell32.dll,99999999999)", {R"(C:\Windows\shell32.dll,99999999999)", 0}},
      {",5", {",5", 0}},
      {"  /usr/share/pixmaps/app.png  ", {"/usr/share/pixmaps/app.png", 0}},
      {"org.gnome.TextEditor", {"org.gnome.TextEditor", 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_icon_location(c.text), c.expected) << c.text;
}

// The variables belong to the whole process, so names unlikely to be used elsewhere are set and
// cleared here first.
TEST(IconLocation, PercentReferencesExpandOnlyWhenTheVariableIsSet) {
  ::setenv("ORVANE_ICON_TEST_ROOT", "C:\\Windows", 1);
  ::unsetenv("ORVANE_ICON_TEST_UNSET");
  EXPECT_EQ(expand_percent_env_vars("%ORVANE_ICON_TEST_ROOT%\\system32\\shell32.dll"), "C:\\Windows\\system32\\shell32.dll");
  EXPECT_EQ(expand_percent_env_vars("a%ORVANE_ICON_TEST_UNSET%b"), "a%ORVANE_ICON_TEST_UNSET%b");
  EXPECT_EQ(expand_percent_env_vars("100%"), "100%");
  // The first two percent signs pair up around an empty name and stay as they are. What follows
  // has just one closing sign left, so the variable is not expanded although it is set.
  EXPECT_EQ(expand_percent_env_vars("%%ORVANE_ICON_TEST_ROOT%"), "%%ORVANE_ICON_TEST_ROOT%");
  EXPECT_EQ(expand_percent_env_vars("%ORVANE_ICON_TEST_ROOT%%ORVANE_ICON_TEST_ROOT%"), "C:\\WindowsC:\\Windows");
  // Parsing splits off the index but leaves the reference in the path, so the caller has to expand
  // the path afterwards.
  const auto location = parse_icon_location("%ORVANE_ICON_TEST_ROOT%\\system32\\shell32.dll,3");
  EXPECT_EQ(location.index, 3);
  EXPECT_EQ(expand_percent_env_vars(location.path), "C:\\Windows\\system32\\shell32.dll");
}

// gtest builds a new fixture for each test, so files and icons registered in one do not reach
// another.
class AppIconSource : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, std::string_view bytes) {
    const fs::path path = dir / name;
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  Result<std::optional<std::string>> icon(std::string_view source) { return app_icon_data_url(source, desktop); }

  test::TempDir dir;
  platform::fake::FakeInstalledApps desktop;
};

TEST_F(AppIconSource, BlankSourcesGiveNoIcon) {
  // Nothing remains of these sources once spaces, quotes or the shell prefix are taken off. That
  // is a success without an icon, not an error.
  for (const char* source : {"", "   ", "\"\"", "shell:AppsFolder\\ "}) {
    auto result = icon(source);
    ASSERT_TRUE(result) << source;
    EXPECT_EQ(*result, std::nullopt) << source;
  }
}

TEST_F(AppIconSource, APngFilePassesThroughAsStored) {
  // The length is given because the bytes are binary: 8 of PNG signature and 16 of text make 24.
  // The text is no image data, so any attempt to decode it would show.
  const std::string bytes("\x89PNG\r\n\x1a\nnot decoded here", 24);
  const fs::path png = write("app.PNG", bytes);
  // The fake desktop has been given no icons here, so the result must come from the file itself.
  // The upper-case extension, the quotes and the index do not prevent that.
  EXPECT_EQ(icon("\"" + png.string() + "\",0"), data_url(bytes));
}

TEST_F(AppIconSource, OtherImageFilesAreConvertedAndTheirFailuresReported) {
  const fs::path ico = write("app.ico", "ico bytes");
  const fs::path broken = write("broken.jpg", "not a jpeg");
  // The fake answers by path, so what the files contain plays no part in the result.
  desktop.set_icon_file(ico.string(), std::string("PNG of ico"));
  desktop.set_icon_file(broken.string(), std::unexpected(platform::IconFileError{platform::IconFileError::Stage::decode,
                                                                                 "Unrecognized image file format"}));
  EXPECT_EQ(icon(ico.string()), data_url("PNG of ico"));
  // The decode stage shows in the wording "Failed to decode", and the desktop's own message
  // follows it.
  EXPECT_EQ(icon(broken.string()), Result<std::optional<std::string>>(
                                       fail("Failed to decode app icon file: Unrecognized image file format")));
}

TEST_F(AppIconSource, EachOtherSourceReachesItsLookUp) {
  desktop.set_named_icon("org.example.Notes.desktop", "notes");
  desktop.set_named_icon("accessories-text-editor", "theme");
  // This file is not created. Despite its .png ending it must fall through to the icon of its file
  // type instead of failing on the read.
  const fs::path missing = dir / "missing.png";
  desktop.set_file_type_icon(missing.string(), "type of png");
  const fs::path program = write("tool", "#!/bin/sh\n");
  desktop.set_file_type_icon(program.string(), "type of script");
  struct Case {
    std::string source;
    std::optional<std::string> png;
  };
  // The shell prefix matches in any case, and the rest is looked up by name. A bare name is looked
  // up the same way, and a path goes to the file type icon. An unknown name is a success without
  // an icon.
  const Case cases[] = {
      {"SHELL:APPSFOLDER\\org.example.Notes.desktop", "notes"},
      {"shell:AppsFolder\\unknown.desktop", std::nullopt},
      {"accessories-text-editor", "theme"},
      {"no-such-icon", std::nullopt},
      {missing.string(), "type of png"},
      {program.string(), "type of script"},
  };
  for (const Case& c : cases) {
    auto result = icon(c.source);
    ASSERT_TRUE(result) << c.source << ": " << result.error();
    EXPECT_EQ(*result, c.png ? std::optional(data_url(*c.png)) : std::nullopt) << c.source;
  }
}

}  // namespace
}  // namespace orvane::total_recall
