// The installed-application catalog over canned listing output: what the
// output holds, which records are left out, which one of two wins and what
// it takes from the other, the ids, the icon sources and the order.
#include <gtest/gtest.h>

#include "total_recall/app_catalog.h"
#include "total_recall/app_catalog_json.h"

namespace orvane::total_recall {
namespace {

// Runs the two steps in turn: the listing text is parsed into items, then the items are built into
// entries. A parse failure is recorded without ending the test, and an empty catalog comes back,
// so callers that index the result first assert its size.
std::vector<AppCatalogEntry> catalog_of(std::string_view output) {
  auto items = read_windows_app_catalog_output(output);
  // gtest evaluates the streamed text only when the check fails, so error() is not asked of a
  // result that holds a value.
  EXPECT_TRUE(items) << items.error();
  return build_app_catalog(items.value_or(std::vector<WindowsAppCatalogItem>{}));
}

// Keeps the catalog's order, so one comparison of the returned list checks both which entries are
// there and how they are sorted.
std::vector<std::string> labels_of(const std::vector<AppCatalogEntry>& entries) {
  std::vector<std::string> labels;
  for (const AppCatalogEntry& entry : entries) labels.push_back(entry.label);
  return labels;
}

// The count is taken after building, not after parsing. The records A and B carry a label and
// nothing else and still become entries, so a record needs no path to be listed.
TEST(AppCatalogOutput, ShapesOfTheOutput) {
  struct Case {
    const char* name;
    const char* output;
    std::size_t entries;
  };
  // Blank output and JSON values that are neither object nor array give an empty catalog without
  // an error. A single object counts as a list of one.
  const Case cases[] = {
      {"nothing printed", "", 0},
      {"only white space", " \r\n\t", 0},
      {"one bare object", R"({"label":"Notepad","executable_path":"C:\\Windows\\notepad.exe"})", 1},
      {"an array", R"([{"label":"A"},{"label":"B"}])", 2},
      {"a number", "42", 0},
      {"a string", R"("Notepad")", 0},
      {"true", "true", 0},
      {"null", "null", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(catalog_of(c.output).size(), c.entries) << c.name;
}

// The text breaks off after a colon, so it is not JSON, unlike the bare numbers and strings above.
// Only the start of the message is compared, since the rest comes from the parser.
TEST(AppCatalogOutput, TextThatIsNoJsonFails) {
  auto items = read_windows_app_catalog_output("[{\"label\":");
  ASSERT_FALSE(items);
  EXPECT_TRUE(items.error().starts_with("Failed to parse installed apps: ")) << items.error();
}

TEST(AppCatalogOutput, UnreadableRecordsAreSkippedAndTheRestKept) {
  // Inside the raw string a doubled backslash is JSON's escape for one backslash. Of the eight
  // records two survive: a bad label, a path of the wrong type, a repeated key or an array of 13
  // elements costs just that record, while a null optional field or an unknown key does no harm.
  auto items = read_windows_app_catalog_output(R"([
    {"label": null},
    {"app_name": "no label"},
    {"label": 5},
    {"label": "Wrong type", "executable_path": 7},
    {"label": "Twice", "label": "Twice"},
    ["Positional", null, "C:\\Apps\\pos.exe"],
    ["1", null, null, null, null, null, null, null, null, null, null, null, "thirteenth"],
    {"label": "Kept", "app_name": null, "unknown_key": true}
  ])");
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 2u);
  // An array is read by position: the first element is the label and the third the executable
  // path. Fields past the end of the array stay empty, as icon_source does.
  EXPECT_EQ((*items)[0].label, "Positional");
  EXPECT_EQ((*items)[0].executable_path, "C:\\Apps\\pos.exe");
  EXPECT_EQ((*items)[0].icon_source, std::nullopt);
  // Neither surviving record names a platform, so this is the value the reader fills in.
  EXPECT_EQ((*items)[0].platform, "windows");
  EXPECT_EQ((*items)[1].label, "Kept");
  EXPECT_EQ((*items)[1].app_name, std::nullopt);
}

TEST(AppCatalogEntries, BlankLabelsMetadataOnlyAndEmptyIdsAreLeftOut) {
  // The launch kind is trimmed before it is compared, so " metadata_only " still drops its record.
  // The first 微信 has just its label to make an id from, and that gives none; the second gets one
  // from its path, and the dropped record does not stand in its way.
  const auto entries = catalog_of(R"([
    {"label": "   "},
    {"label": "Old Tool", "source": "uninstall_registry", "launch_kind": " metadata_only "},
    {"label": "微信"},
    {"label": "Store App", "source": "start_apps", "launch_kind": "app_user_model_id", "app_user_model_id": "Store.App_1!App"},
    {"label": "微信", "executable_path": "C:\\Program Files\\Tencent\\WeChat.exe"}
  ])");
  ASSERT_EQ(labels_of(entries), (std::vector<std::string>{"Store App", "微信"}));
  // The path is lowercased, and the colon, each backslash and each space become one hyphen, so
  // "C:\" turns into "c--".
  EXPECT_EQ(entries[1].id, "c--program-files-tencent-wechat.exe");
}

TEST(AppCatalogEntries, TheFirstRecordOfAProgramWinsBeforeAnyMerging) {
  // Once trimmed, both records name the same executable, so the second goes although its label
  // differs. Had the two been merged, install_location would have filled the first one's gap.
  const auto entries = catalog_of(R"([
    {"label": "Foo", "executable_path": "C:\\Apps\\Foo\\foo.exe", "source": "start_menu_shortcut",
     "shortcut_path": "C:\\Start\\Foo.lnk"},
    {"label": "Foo Suite", "executable_path": " C:\\Apps\\Foo\\foo.exe ", "source": "uninstall_registry",
     "launch_kind": "win32_exe", "install_location": "C:\\Apps\\Foo"}
  ])");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].label, "Foo");
  EXPECT_EQ(entries[0].id, "c--apps-foo-foo.exe");
  EXPECT_EQ(entries[0].install_location, std::nullopt);  // nothing of the dropped record is kept
}

TEST(AppCatalogEntries, AnEntryIsBuiltFromTrimmedFields) {
  // A single object is enough here. The padded fields must come out trimmed, and the icon source
  // of two spaces must count as absent instead of becoming an empty string.
  const auto entries = catalog_of(R"({"label": " Notes ", "executable_path": " C:\\Apps\\notes.exe ",
    "icon_source": "  ", "source": "start_menu_shortcut", "package_full_name": " Full_1 "})");
  ASSERT_EQ(entries.size(), 1u);
  const AppCatalogEntry& notes = entries[0];
  EXPECT_EQ(notes.label, "Notes");
  // The record has no app_name, so the trimmed label stands in for it.
  EXPECT_EQ(notes.app_name, "Notes");
  EXPECT_EQ(notes.executable_path, "C:\\Apps\\notes.exe");
  EXPECT_EQ(notes.executable_basename, "notes.exe");
  EXPECT_EQ(notes.icon_source, std::nullopt);
  EXPECT_EQ(notes.package_full_name, "Full_1");
  EXPECT_EQ(notes.platform, "windows");
  EXPECT_EQ(notes.bundle_id, std::nullopt);
  EXPECT_EQ(notes.icon_data_url, std::nullopt);
}

// The items go straight to build_app_catalog because the bytes 0xff and 0xfe cannot occur in
// UTF-8, and so not in valid JSON text. Such a file name costs the entry its basename but not its
// place in the catalog.
TEST(AppCatalogEntries, TheBasenameComesFromThePathUnlessItIsNoText) {
  WindowsAppCatalogItem linux;
  linux.label = "Viewer";
  linux.executable_path = "/opt/viewer/bin/viewer";
  WindowsAppCatalogItem garbled;
  garbled.label = "Garbled";
  garbled.executable_path = "/opt/garbled/\xff\xfe";
  const auto entries = build_app_catalog({linux, garbled});
  ASSERT_EQ(entries.size(), 2u);
  // Entries are sorted by label, so Garbled comes first although it was passed second.
  EXPECT_EQ(entries[0].executable_basename, std::nullopt);
  EXPECT_EQ(entries[1].executable_basename, "viewer");
}

// Two records of one label, in listing order: which one stays.
TEST(AppCatalogMerge, TheBetterRecordWinsByTheFirstRuleThatSeparatesThem) {
  // "Foo" and " foo " count as one label once trimmed and compared without case. The two records
  // of a case have different identities, so the surviving id tells which one won.
  struct Case {
    const char* rule;
    const char* first;
    const char* second;
    const char* winner_id;
  };
  // The cases follow the order of the rules, and from the icon case on a pair is level on what was
  // compared before. In the icon case, for example, both records come from start_apps, have no
  // program and have a model id, so the icon alone decides. With nothing left to separate them,
  // the earlier record stays.
  const Case cases[] = {
      {"a program beats none", R"({"label":"Foo","source":"start_menu_shortcut","shortcut_path":"C:\\a.lnk"})",
       R"({"label":" foo ","source":"uninstall_registry","executable_path":"C:\\foo.exe"})", "c--foo.exe"},
      {"the lower source rank", R"({"label":"Foo","source":"start_apps","executable_path":"C:\\one.exe"})",
       R"({"label":" foo ","source":"start_menu_shortcut","executable_path":"C:\\two.exe"})", "c--two.exe"},
      {"an unknown source ranks last", R"({"label":"Foo","source":"uninstall_registry","launch_kind":"win32_exe","executable_path":"C:\\one.exe"})",
       R"({"label":" foo ","source":"elsewhere","executable_path":"C:\\two.exe"})", "c--one.exe"},
      {"an icon beats none", R"({"label":"Foo","source":"start_apps","app_user_model_id":"A!x"})",
       R"({"label":" foo ","source":"start_apps","app_user_model_id":"B!x","icon_source":"C:\\foo.ico"})", "b-x"},
      {"a new model id beats none", R"({"label":"Foo","source":"start_apps","shortcut_path":"C:\\a.lnk"})",
       R"({"label":" foo ","source":"start_apps","app_user_model_id":"B!x"})", "b-x"},
      {"otherwise the kept one", R"({"label":"Foo","source":"start_apps","app_user_model_id":"A!x"})",
       R"({"label":" foo ","source":"start_apps","app_user_model_id":"B!x"})", "a-x"},
  };
  for (const Case& c : cases) {
    // The order inside the array matters: the first record is the one already kept when the second
    // is compared with it.
    const auto entries = catalog_of(std::string("[") + c.first + "," + c.second + "]");
    // Stops before entries[0] is read from an empty catalog; a count of two would mean the labels
    // were not matched.
    ASSERT_EQ(entries.size(), 1u) << c.rule;
    EXPECT_EQ(entries[0].id, c.winner_id) << c.rule;
  }
}

TEST(AppCatalogMerge, TheWinnerFillsItsGapsAndKeepsItsOwnIdentity) {
  // The shortcut record comes later but has an executable, so it wins over the store record. It
  // then takes over the fields it lacks: the model id, both package names, the install location
  // and the icon source.
  const auto entries = catalog_of(R"([
    {"label": "Other", "executable_path": "C:\\other.exe"},
    {"label": "Foo", "app_name": "Foo Store", "source": "start_apps", "launch_kind": "app_user_model_id",
     "app_user_model_id": "Foo.App_1!App", "package_family_name": "Foo.App_1", "package_full_name": "Foo.App_1.0_x64",
     "install_location": "C:\\Store\\Foo", "icon_source": "shell:AppsFolder\\Foo.App_1!App"},
    {"label": " foo ", "source": "start_menu_shortcut", "launch_kind": "win32_exe", "executable_path": "C:\\Apps\\foo.exe",
     "shortcut_path": "C:\\Start\\foo.lnk"}
  ])");
  ASSERT_EQ(entries.size(), 2u);
  // The merged entry sorts ahead of Other, although Other was listed first.
  const AppCatalogEntry& foo = entries[0];
  EXPECT_EQ(foo.label, "foo");
  // The id still comes from the winner's own path, even though the entry now also carries the
  // other record's model id.
  EXPECT_EQ(foo.id, "c--apps-foo.exe");
  EXPECT_EQ(foo.source, "start_menu_shortcut");
  EXPECT_EQ(foo.launch_kind, "win32_exe");
  EXPECT_EQ(foo.app_name, "foo");  // the winner had its own
  EXPECT_EQ(foo.app_user_model_id, "Foo.App_1!App");
  EXPECT_EQ(foo.package_family_name, "Foo.App_1");
  EXPECT_EQ(foo.package_full_name, "Foo.App_1.0_x64");
  EXPECT_EQ(foo.install_location, "C:\\Store\\Foo");
  EXPECT_EQ(foo.icon_source, "shell:AppsFolder\\Foo.App_1!App");
  EXPECT_EQ(entries[1].label, "Other");
}

TEST(AppCatalogMerge, AWinningLaterRecordTakesTheEarlierPosition) {
  // The first and third records share a label apart from case, and the icon lets the third win.
  // Its spelling "zed" replaces "Zed", and the sort by label puts Alpha ahead of it.
  const auto entries = catalog_of(R"([
    {"label": "Zed", "source": "start_apps", "app_user_model_id": "Zed!1"},
    {"label": "Alpha", "source": "start_apps", "app_user_model_id": "Alpha!1"},
    {"label": "zed", "source": "start_apps", "app_user_model_id": "Zed!2", "icon_source": "C:\\zed.ico"}
  ])");
  EXPECT_EQ(labels_of(entries), (std::vector<std::string>{"Alpha", "zed"}));
}

// ASCII letters are lowercased, and digits, dots, underscores and hyphens stay. Other characters
// become hyphens, and hyphens at either end are cut off.
TEST(AppCatalogIds, IdentitiesBecomeIds) {
  EXPECT_EQ(catalog_item_id("C:\\Program Files\\App\\App.exe"), "c--program-files-app-app.exe");
  EXPECT_EQ(catalog_item_id("Contoso.Notes_abc123!App"), "contoso.notes_abc123-app");
  EXPECT_EQ(catalog_item_id("/usr/bin/gnome-text-editor"), "usr-bin-gnome-text-editor");
  // The accented letters are not folded to u and i: they become hyphens, which are then trimmed
  // away, leaving just the n.
  EXPECT_EQ(catalog_item_id("Ünï"), "n");
  // With no usable character nothing is left, and an entry with such an id is kept out of the
  // catalog.
  EXPECT_EQ(catalog_item_id("微信"), "");
  // Runs of hyphens are not collapsed: two spaces give two hyphens, and only the outer ones go.
  EXPECT_EQ(catalog_item_id("--a  b--"), "a--b");
}

TEST(AppCatalogIconSources, APackagedAppStartsWithItsShellName) {
  // The id comes from the model id, whose "!" becomes a hyphen. The model id and the package
  // family name add no second icon source beside the shell name.
  const auto entries = catalog_of(R"({"label": "Notes", "source": "start_apps", "launch_kind": "app_user_model_id",
    "app_user_model_id": "Contoso.Notes_abc123!App", "package_family_name": "Contoso.Notes_abc123",
    "icon_source": "shell:AppsFolder\\Contoso.Notes_abc123!App"})");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, "contoso.notes_abc123-app");
  EXPECT_EQ(entries[0].icon_sources, std::vector<std::string>{"shell:AppsFolder\\Contoso.Notes_abc123!App"});
}

TEST(AppCatalogIconSources, OrderedByPlatformWithoutBlanksOrRepeats) {
  WindowsAppCatalogItem windows;
  windows.label = "Tool";
  // The same path in both fields sets up the repeat that must appear once in the list.
  windows.executable_path = windows.icon_source = "C:\\tool.exe";
  windows.shortcut_path = "C:\\Start\\Tool.lnk";
  windows.platform = "windows";
  WindowsAppCatalogItem linux;
  linux.label = "Editor";
  linux.executable_path = "/usr/bin/editor";
  linux.icon_source = "org.example.Editor";
  linux.shortcut_path = "/usr/share/applications/org.example.Editor.desktop";
  // The desktop file's name is given as the model id as well, yet it must not show up among the
  // Linux icon sources.
  linux.app_user_model_id = "org.example.Editor.desktop";
  linux.platform = "linux";
  WindowsAppCatalogItem bare;
  bare.label = "Bare";
  bare.package_family_name = "Bare_1";
  bare.platform = "windows";
  // Passed as Tool, Editor, Bare and returned sorted by label, so the indexes below run the other
  // way.
  const auto entries = build_app_catalog({windows, linux, bare});
  ASSERT_EQ(labels_of(entries), (std::vector<std::string>{"Bare", "Editor", "Tool"}));
  // Without a usable source the field is absent, not an empty list.
  EXPECT_EQ(entries[0].icon_sources, std::nullopt);
  // On Linux the icon's name comes first, then the program, then the desktop file. On Windows the
  // shortcut goes ahead of the program.
  EXPECT_EQ(entries[1].icon_sources,
            (std::vector<std::string>{"org.example.Editor", "/usr/bin/editor",
                                      "/usr/share/applications/org.example.Editor.desktop"}));
  EXPECT_EQ(entries[2].icon_sources, (std::vector<std::string>{"C:\\Start\\Tool.lnk", "C:\\tool.exe"}));
}

TEST(AppCatalogOrder, LabelsSortIgnoringCase) {
  const auto entries = catalog_of(R"([{"label":"gamma"},{"label":"Banana"},{"label":"Éclair"},{"label":"apple"},
    {"label":"Beta"},{"label":"alpha"}])");
  // Case is ignored for ASCII letters, so apple precedes Banana. É is not sorted as an e: it lands
  // after gamma, behind the ASCII labels.
  EXPECT_EQ(labels_of(entries), (std::vector<std::string>{"alpha", "apple", "Banana", "Beta", "gamma", "Éclair"}));
}

TEST(AppCatalogJson, AbsentFieldsAreLeftOut) {
  AppCatalogEntry entry;
  entry.id = "usr-bin-editor";
  // emplace returns a reference to the string it has just stored, so label and app_name get the
  // same text in one statement.
  entry.label = entry.app_name.emplace("Editor");
  entry.platform = "linux";
  entry.icon_sources = std::vector<std::string>{"editor"};
  // The whole string is compared, so the order of the keys is fixed too. Unset optional fields are
  // missing altogether instead of being written as null.
  EXPECT_EQ(serialize_app_catalog_item(entry),
            R"({"id":"usr-bin-editor","label":"Editor","app_name":"Editor","platform":"linux","icon_sources":["editor"]})");
}

}  // namespace
}  // namespace orvane::total_recall
