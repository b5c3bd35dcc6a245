// The catalog, icon and folder commands of Total Recall through the
// dispatcher, over the fake desktop: the sorted catalog's JSON, icons from a
// list of sources where failures only pass to the next, and the data folder
// created and handed to the opener.
#include <gtest/gtest.h>

#include <fstream>

#include "app_fixture.h"
#include "core/base64.h"
#include "core/config_dir.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The override takes its path from base and so must follow it, and app comes after both, so it is
// built with the temporary folder in place and destroyed before the folder goes. Icon files live
// in a separate folder, away from the configuration.
struct TotalRecallCatalogDispatch : ::testing::Test {
  Result<json> call(std::string command, json args = json::object()) {
    return app.invoke(std::move(command), std::move(args));
  }
  fs::path write(const std::string& name, std::string_view bytes) {
    const fs::path path = files / name;
    // The temporary stream closes at the end of this statement, so the bytes are on file before a
    // command reads them; binary mode keeps them unaltered.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string data_url(std::string_view png) { return "data:image/png;base64," + core::base64_encode(png); }

  test::TempDir base;
  test::TempDir files;
  core::ScopedConfigBaseOverride override_{base.path()};
  test::FakeApp app;
};

TEST_F(TotalRecallCatalogDispatch, TheCatalogIsTheDesktopsEntriesCleanedAndSorted) {
  platform::InstalledAppItem editor;
  editor.label = " Text Editor ";
  editor.executable_path = "/usr/bin/gnome-text-editor";
  editor.icon_source = "org.gnome.TextEditor";
  editor.shortcut_path = "/usr/share/applications/org.gnome.TextEditor.desktop";
  editor.app_user_model_id = "org.gnome.TextEditor.desktop";
  editor.source = "desktop_entry";
  editor.platform = "linux";
  // A label of spaces alone is empty once trimmed, and the entry is missing from the expected
  // catalog.
  platform::InstalledAppItem blank;
  blank.label = "  ";
  blank.platform = "linux";
  platform::InstalledAppItem archive;
  archive.label = "archive manager";
  archive.app_user_model_id = "org.gnome.FileRoller.desktop";
  archive.platform = "linux";
  // The listing is given out of order. A plain byte order of the labels would put "Text Editor"
  // first, as a capital T sorts before a small a, yet "archive manager" has to lead.
  app.installed_apps.set_listing(std::vector{editor, blank, archive});

  auto catalog = call("list_total_recall_installed_apps");
  ASSERT_TRUE(catalog) << catalog.error();
  // The id comes from the executable path when there is one: /usr/bin/gnome-text-editor becomes
  // usr-bin-gnome-text-editor. The archive entry has none, so its id is the lower-cased
  // app_user_model_id. Fields without a value are left out, not sent as null, and icon_sources
  // holds the icon source, the executable and the shortcut in that order.
  EXPECT_EQ(*catalog, json::parse(R"([
    {"id": "org.gnome.fileroller.desktop", "label": "archive manager", "app_name": "archive manager",
     "platform": "linux", "app_user_model_id": "org.gnome.FileRoller.desktop"},
    {"id": "usr-bin-gnome-text-editor", "label": "Text Editor", "app_name": "Text Editor",
     "executable_path": "/usr/bin/gnome-text-editor", "executable_basename": "gnome-text-editor", "platform": "linux",
     "icon_source": "org.gnome.TextEditor",
     "icon_sources": ["org.gnome.TextEditor", "/usr/bin/gnome-text-editor", "/usr/share/applications/org.gnome.TextEditor.desktop"],
     "source": "desktop_entry", "shortcut_path": "/usr/share/applications/org.gnome.TextEditor.desktop",
     "app_user_model_id": "org.gnome.TextEditor.desktop"}
  ])"));

  app.installed_apps.set_listing(fail("Permission denied"));
  EXPECT_EQ(call("list_total_recall_installed_apps").error(), "Failed to list installed apps: Permission denied");
}

TEST_F(TotalRecallCatalogDispatch, OneSourcesIconItsAbsenceOrItsFailure) {
  const fs::path png = write("app.png", "\x89PNG stored bytes");
  const fs::path broken = write("broken.ico", "garbage");
  EXPECT_EQ(call("get_total_recall_app_icon_data_url", {{"bundlePath", png.string()}}), json(data_url("\x89PNG stored bytes")));
  // A blank path means there is no icon and answers null, while a file that cannot be decoded is
  // an error for this command.
  EXPECT_EQ(call("get_total_recall_app_icon_data_url", {{"bundlePath", "  "}}), json(nullptr));
  EXPECT_EQ(call("get_total_recall_app_icon_data_url", {{"bundlePath", broken.string()}}).error(),
            "Failed to decode app icon file: not an image");
  EXPECT_TRUE(call("get_total_recall_app_icon_data_url", json::object()).error().find("bundlePath") != std::string::npos);
}

TEST_F(TotalRecallCatalogDispatch, FromSourcesTheFirstIconWinsAndFailuresOnlyPassToTheNext) {
  const fs::path good = write("good.png", "\x89PNG good");
  const fs::path broken = write("broken.webp", "garbage");
  // Registered under the bare desktop name; the second case asks for it with the shell:AppsFolder
  // prefix and still has to find it ahead of the good file.
  app.installed_apps.set_named_icon("org.example.Notes.desktop", "\x89PNG themed");
  struct Case {
    const char* name;
    json sources;
    json answer;
  };
  // In the first case the undecodable file and the empty source are passed over and the third
  // source answers. In the third case an undecodable file, an unknown name and a missing file all
  // fail, and the answer is still null, not an error.
  const Case cases[] = {
      {"a broken source before a good one", json{broken.string(), "", good.string()}, json(data_url("\x89PNG good"))},
      {"the shell name first", json{"shell:AppsFolder\\org.example.Notes.desktop", good.string()},
       json(data_url("\x89PNG themed"))},
      {"only broken sources", json{broken.string(), "no-such-icon", (files / "gone.ico").string()}, json(nullptr)},
      {"no sources", json::array(), json(nullptr)},
  };
  for (const Case& c : cases) {
    auto answer = call("get_total_recall_app_icon_data_url_from_sources", {{"iconSources", c.sources}});
    ASSERT_TRUE(answer) << c.name << ": " << answer.error();
    EXPECT_EQ(*answer, c.answer) << c.name;
  }
}

TEST_F(TotalRecallCatalogDispatch, OpeningTheFolderCreatesItAndHandsItToTheOpenerOnce) {
  const fs::path root = base / "Orvane" / "memory" / ".total-recall";
  ASSERT_TRUE(call("open_total_recall_dir")) << "first";
  for (const char* folder : {"assets", "thumbs", "events"}) EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
  // The mask drops the special bits, so this compares the nine permission bits with 0700: the
  // owner has full access, group and others have none.
  EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);
  // Comparing the whole list also proves that the opener was called exactly once.
  EXPECT_EQ(app.opener.opened(), std::vector<std::string>{"path " + root.string()});

  // When the opener fails, the command reports it with its own prefix, and the folders stay in
  // place.
  app.opener.fail_with("xdg-open is missing");
  EXPECT_EQ(call("open_total_recall_dir").error(), "Failed to open Total Recall directory: xdg-open is missing");
  EXPECT_TRUE(fs::is_directory(root / "events"));
}

TEST_F(TotalRecallCatalogDispatch, AFolderThatCannotBeCreatedIsReported) {
  fs::create_directories(base / "Orvane");
  // A regular file named memory sits where a parent directory is needed, so creating the store
  // must fail.
  std::ofstream(base / "Orvane" / "memory") << "a file where the folder goes";
  auto opened = call("open_total_recall_dir");
  ASSERT_FALSE(opened);
  // Only the prefix is compared, because the rest is the reason for the failure. The opener must
  // not be reached after it.
  EXPECT_TRUE(opened.error().starts_with("Failed to create Total Recall directory: ")) << opened.error();
  EXPECT_TRUE(app.opener.opened().empty());
}

}  // namespace
}  // namespace orvane::app::ipc
