/*
 * Pins how a user-defined app entry is matched against the app in the foreground and how such an
 * entry is found by its id. The parameterised suite builds an app with a single optional
 * identifier set, so each expected result can come from that identifier's rule alone. A separate
 * test covers the lookup from an entry text such as "custom:abc" to an element of a list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "config/ai/custom_app_matching.h"

namespace orvane::config {
namespace {

// Fills the two plain text members and leaves the optional identifiers unset, so a bare result has
// nothing to match by.
MemoryLearningCustomApp custom_app(std::string id, std::string label) {
  MemoryLearningCustomApp app;
  app.id = std::move(id);
  app.label = std::move(label);
  return app;
}

// Takes a pointer to member so that one helper can set whichever identifier a case names. The
// fixed id "abc" and label "Abc" do not appear in the foreground values of the cases, so they
// cannot cause a match by accident.
MemoryLearningCustomApp app_with(std::optional<std::string> MemoryLearningCustomApp::*member, std::string value) {
  MemoryLearningCustomApp app = custom_app("abc", "Abc");
  app.*member = std::move(value);
  return app;
}

// The foreground initialisers run in the order name, bundle, path, as the name, bundle and path
// cases show.
struct MatchCase {
  const char* name;
  std::optional<std::string> MemoryLearningCustomApp::*member;
  std::string value;
  ForegroundApp foreground;
  bool matches;
};

class CustomAppMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(CustomAppMatch, ComparesTrimmedLowerCasedIdentifiers) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(custom_app_matches(app_with(c.member, c.value), c.foreground), c.matches);
}

using App = MemoryLearningCustomApp;

// Location matches stop at a path component: "C:\Apps\Foo\" covers "C:\Apps\Foo\bin\foo.exe" and
// "C:\Apps\Foo" but not "C:\Apps\Foobar\foo.exe". Blank identifiers and a location made of
// separators must not match, or an empty setting would claim unrelated apps. The package rules
// look inside the path, so a foreground name of "Vendor" with an empty path does not count. The
// name of each case becomes part of the test name, so it must be unique and use letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, CustomAppMatch,
    testing::Values(
        MatchCase{"bundle_equal_any_case", &App::bundle_id, " Com.Foo.App ", {"", "com.foo.APP", ""}, true},
        MatchCase{"bundle_needs_a_foreground_bundle", &App::bundle_id, "", {"", "", "C:\\x.exe"}, false},
        MatchCase{"bundle_is_not_a_substring_match", &App::bundle_id, "com.foo", {"", "com.foo.app", ""}, false},
        MatchCase{"path_equal", &App::executable_path, "C:\\Apps\\Foo.EXE", {"", "", "c:\\apps\\foo.exe"}, true},
        MatchCase{"basename_after_backslash", &App::executable_basename, "Code.EXE",
                  {"", "", "C:\\Program Files\\VS\\CODE.exe"}, true},
        MatchCase{"basename_after_slash", &App::executable_basename, "code.exe", {"", "", "/opt/vs/code.exe"}, true},
        MatchCase{"basename_whole_component_only", &App::executable_basename, "Code.EXE",
                  {"", "", "C:\\Apps\\xcode.exe"}, false},
        MatchCase{"location_below", &App::install_location, "C:\\Apps\\Foo\\",
                  {"", "", "C:\\Apps\\Foo\\bin\\foo.exe"}, true},
        MatchCase{"location_itself", &App::install_location, "C:\\Apps\\Foo\\", {"", "", "C:\\Apps\\Foo"}, true},
        MatchCase{"location_sibling_with_longer_name", &App::install_location, "C:\\Apps\\Foo\\",
                  {"", "", "C:\\Apps\\Foobar\\foo.exe"}, false},
        MatchCase{"location_against_blank_padded_path", &App::install_location, "C:\\Apps\\Foo",
                  {"", "", "  C:\\Apps\\Foo\\foo.exe "}, true},
        MatchCase{"location_of_separators_only", &App::install_location, "\\\\", {"", "", "\\\\x.exe"}, false},
        MatchCase{"package_full_name_contained", &App::package_full_name, "Vendor.App_1.0_x64__abc",
                  {"", "", "C:\\WindowsApps\\vendor.app_1.0_x64__abc\\app.exe"}, true},
        MatchCase{"package_family_contained", &App::package_family_name, "Vendor.App_abc",
                  {"", "", "C:\\WindowsApps\\Vendor.App_abc\\app.exe"}, true},
        MatchCase{"package_needs_a_path", &App::package_family_name, "Vendor", {"Vendor", "", ""}, false},
        MatchCase{"name_equal", &App::app_name, "  Notepad ", {"NOTEPAD", "", ""}, true},
        MatchCase{"name_unicode_case", &App::app_name, "ÄPFEL", {"äpfel", "", ""}, true},
        MatchCase{"empty_name_never_matches", &App::app_name, " ", {"", "", ""}, false},
        MatchCase{"user_model_id_takes_no_part", &App::app_user_model_id, "Foo", {"Foo", "Foo", "Foo"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CustomAppEntry, SelectsTheFirstAppWithExactlyThatId) {
  // "ABC" stands first so that a lookup ignoring case would return "upper", and the doubled "abc"
  // shows that the earlier element wins.
  const std::vector<MemoryLearningCustomApp> apps{custom_app("ABC", "upper"), custom_app("abc", "first"),
                                                  custom_app("abc", "second")};
  // Must be an ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(custom_app_for_entry("custom:abc", apps), nullptr);
  EXPECT_EQ(custom_app_for_entry("custom:abc", apps)->label, "first");
  // An id that is just the beginning of a stored one does not select it, and the prefix is
  // compared with its case and may not be left out.
  EXPECT_EQ(custom_app_for_entry("custom:ab", apps), nullptr);
  EXPECT_EQ(custom_app_for_entry("Custom:abc", apps), nullptr);
  EXPECT_EQ(custom_app_for_entry("abc", apps), nullptr);
  EXPECT_EQ(custom_app_for_entry("custom:abc", {}), nullptr);
}

}  // namespace
}  // namespace orvane::config
