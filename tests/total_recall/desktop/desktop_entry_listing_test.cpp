// The desktop's entries as the catalog's records, over the fixture data
// folder: which entries are listed, what each field holds, the merge of two
// entries of one label, and a linked program that a custom application made
// from its entry recognises when it is in the foreground.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>

#include "config/ai/custom_app_matching.h"
#include "input/focus_capture.h"
#include "platform_fake/immediate_main_thread.h"
#include "platform_linux/gio_installed_apps.h"
#include "total_recall/app_catalog.h"
#include "total_recall/desktop/desktop_environment.h"

extern char** environ;

namespace orvane::total_recall {
namespace {

namespace fs = std::filesystem;

std::map<std::string, platform::InstalledAppItem> listed_by_desktop_id() {
  platform::fake::ImmediateMainThread main;
  platform::linux_desktop::GioInstalledApps desktop(main);
  auto items = desktop.list_installed_apps();
  EXPECT_TRUE(items) << items.error();
  std::map<std::string, platform::InstalledAppItem> by_id;
  for (auto& item : items.value_or(std::vector<platform::InstalledAppItem>{})) {
    by_id.emplace(item.app_user_model_id.value_or(""), std::move(item));
  }
  return by_id;
}

const AppCatalogEntry* entry_labelled(const std::vector<AppCatalogEntry>& entries, std::string_view label) {
  for (const AppCatalogEntry& entry : entries) {
    if (entry.label == label) return &entry;
  }
  return nullptr;
}

TEST(DesktopEntryListing, ShownEntriesBecomeRecords) {
  const auto listed = listed_by_desktop_id();
  for (const char* left_out : {"orvane-fixture-no-display.desktop", "orvane-fixture-hidden.desktop",
                               "orvane-fixture-only-kde.desktop", "orvane-fixture-uninstalled.desktop"}) {
    EXPECT_FALSE(listed.contains(left_out)) << left_out;
  }
  ASSERT_TRUE(listed.contains("orvane-fixture-editor.desktop"));
  const platform::InstalledAppItem& editor = listed.at("orvane-fixture-editor.desktop");
  EXPECT_EQ(editor.label, "Fixture-Bearbeiter");  // the German Name under LANGUAGE=de
  EXPECT_EQ(editor.app_name, "Fixture-Bearbeiter");
  ASSERT_TRUE(editor.executable_path);
  EXPECT_EQ(fs::path(*editor.executable_path).filename(), "sleep");
  EXPECT_EQ(fs::canonical(*editor.executable_path), fs::path(*editor.executable_path));
  EXPECT_EQ(editor.icon_source, "orvane-fixture-icon");
  EXPECT_EQ(editor.shortcut_path,
            (test::desktop_environment->data_dir / "applications" / "orvane-fixture-editor.desktop").string());
  EXPECT_EQ(editor.source, "desktop_entry");
  EXPECT_EQ(editor.platform, "linux");
  EXPECT_EQ(editor.package_family_name, std::nullopt);

  ASSERT_TRUE(listed.contains("org.example.FixtureNotes.desktop"));
  const platform::InstalledAppItem& flatpak = listed.at("org.example.FixtureNotes.desktop");
  EXPECT_EQ(flatpak.executable_path, std::nullopt);  // flatpak itself is no program of the application
  EXPECT_EQ(flatpak.package_family_name, "org.example.FixtureNotes");
}

TEST(DesktopEntryListing, CatalogMergesEntriesOfOneLabelAndKeepsTheFlatpak) {
  std::vector<platform::InstalledAppItem> items;
  for (auto& [id, item] : listed_by_desktop_id()) items.push_back(item);
  const auto catalog = build_app_catalog(items);
  const AppCatalogEntry* twin = entry_labelled(catalog, "Fixture Twin");
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(entry_labelled(catalog, "fixture twin"), nullptr);
  ASSERT_TRUE(twin->executable_path);
  EXPECT_EQ(fs::path(*twin->executable_path).filename(), "cat");
  EXPECT_EQ(twin->app_user_model_id, "orvane-fixture-twin.desktop");
  EXPECT_EQ(twin->icon_source, "orvane-fixture-icon");  // taken from the launcher's entry
  EXPECT_EQ(twin->platform, "linux");

  const AppCatalogEntry* notes = entry_labelled(catalog, "Fixture Flatpak");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->id, "org.example.fixturenotes.desktop");
  ASSERT_TRUE(notes->icon_sources);
  EXPECT_EQ(notes->icon_sources->front(), "org.example.FixtureNotes");
}

config::MemoryLearningCustomApp custom_app_from(const AppCatalogEntry& entry) {
  // The ten fields the settings page copies from a picked entry.
  return {.id = entry.id,
          .label = entry.label,
          .app_name = entry.app_name,
          .bundle_id = entry.bundle_id,
          .executable_path = entry.executable_path,
          .executable_basename = entry.executable_basename,
          .app_user_model_id = entry.app_user_model_id,
          .package_family_name = entry.package_family_name,
          .package_full_name = entry.package_full_name,
          .install_location = entry.install_location};
}

TEST(DesktopEntryListing, AProgramRunThroughALinkMatchesTheCustomAppOfItsEntry) {
  std::vector<platform::InstalledAppItem> items;
  for (auto& [id, item] : listed_by_desktop_id()) items.push_back(item);
  const auto catalog = build_app_catalog(items);
  const AppCatalogEntry* pause = entry_labelled(catalog, "Fixture Pause");
  const AppCatalogEntry* editor = entry_labelled(catalog, "Fixture-Bearbeiter");
  ASSERT_NE(pause, nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(pause->executable_path, fs::canonical(test::desktop_environment->link_target).string());

  // Started by the name the entry gives, as a launcher would.
  const std::string program = test::desktop_environment->link.filename().string();
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("-f"), const_cast<char*>("/dev/null"),
                          nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  struct Reaped {
    pid_t pid;
    ~Reaped() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reaped{pid};
  // posix_spawnp returns once the child has exec'd the program.
  const std::optional<input::FocusInfo> focus =
      input::focus_info_from_window({.window_id = 1, .pid = static_cast<std::uint32_t>(pid), .title = "", .window_class = {}});
  ASSERT_TRUE(focus && focus->app_executable);
  const config::ForegroundApp foreground{focus->app_name, "", *focus->app_executable};
  EXPECT_TRUE(config::custom_app_matches(custom_app_from(*pause), foreground)) << *focus->app_executable;
  EXPECT_FALSE(config::custom_app_matches(custom_app_from(*editor), foreground));
}

}  // namespace
}  // namespace orvane::total_recall
