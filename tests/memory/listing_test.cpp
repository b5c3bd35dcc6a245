// The memory listing: core files and notes, newest first, with previews,
// headings, descriptions and built-in roles; and nothing read through a link
// that leads out of the memory folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <nlohmann/json.hpp>

#include "core/config_dir.h"
#include "core/text.h"
#include "memory/storage/listing.h"
#include "memory_fixture.h"
#include "support/temp_dir.h"

namespace orvane::memory {
namespace {

namespace fs = std::filesystem;
using Listing = MemoryFolder;

// Sets a file's last-write time to `seconds` after the epoch.
void set_mtime(const fs::path& path, long seconds) {
  const timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::lutimes(path.c_str(), times), 0) << path;
}

const KnowledgeNoteSummary* find(const std::vector<KnowledgeNoteSummary>& list, std::string_view id,
                                 MemoryType type = MemoryType::note) {
  for (const auto& summary : list)
    if (summary.id == id && summary.type == type) return &summary;
  return nullptr;
}

TEST_F(Listing, AnEmptyFolderListsTheTwoCoreFiles) {
  auto list = list_memory_documents();
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_TRUE(fs::exists(memory() / "style.md"));
  EXPECT_TRUE(fs::exists(memory() / "dictionary.md"));
  EXPECT_TRUE(find(*list, "style", MemoryType::style));
  EXPECT_TRUE(find(*list, "dictionary", MemoryType::dictionary));
}

// A listing keeps the summaries it made and reads again only the notes that
// changed: also a rewrite that keeps the size and the modification time,
// and a note that went away is gone.
TEST_F(Listing, AListingAgainShowsEveryChangeSinceTheLast) {
  put(knowledge() / "plan.md", "# One\nfirst text");
  put(knowledge() / "gone.md", "x");
  set_mtime(knowledge() / "plan.md", 1000);
  ASSERT_EQ(find(list_memory_documents().value(), "plan")->body_preview, "# One\nfirst text");

  put(knowledge() / "plan.md", "# Two\nnewer text");
  set_mtime(knowledge() / "plan.md", 1000);
  fs::remove(knowledge() / "gone.md");
  auto list = list_memory_documents();
  ASSERT_TRUE(list) << list.error();
  const auto* plan = find(*list, "plan");
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->body_preview, "# Two\nnewer text");
  EXPECT_EQ(plan->heading_titles, std::vector<std::string>{"Two"});
  EXPECT_FALSE(find(*list, "gone"));
  EXPECT_EQ(list->size(), 3u);
}

// Enough notes to be read on several threads, listed again after notes were
// rewritten in place (same size and time), removed, added and replaced by a
// FIFO or a folder: the listing equals one made without kept summaries (the
// same folder through another path), and every note shows its current text.
TEST_F(Listing, AListingAgainOfManyNotesEqualsAFreshOne) {
  constexpr int kNotes = 1500;
  auto note = [&](const std::string& stem) { return knowledge() / (stem + ".md"); };
  for (int i = 0; i < kNotes; ++i) {
    put(note("n" + std::to_string(i)), "# H" + std::to_string(i) + "\nbody");
    set_mtime(note("n" + std::to_string(i)), 1000 + i % 7);  // many equal times: order of collection counts
  }
  ASSERT_EQ(list_memory_documents().value().size(), kNotes + 2u);

  for (int i = 0; i < kNotes; i += 10) {
    put(note("n" + std::to_string(i)), "# X" + std::to_string(i) + "\nbody");
    set_mtime(note("n" + std::to_string(i)), 1000 + i % 7);
  }
  for (int i = 1; i < kNotes; i += 15) fs::remove(note("n" + std::to_string(i)));
  for (int i = 0; i < 40; ++i) put(note("new" + std::to_string(i)), "# New\nadded");
  fs::remove(note("n2"));
  ASSERT_EQ(::mkfifo(note("n2").c_str(), 0600), 0);
  fs::remove(note("n3"));
  fs::create_directory(note("n3"));
  auto again = list_memory_documents();
  ASSERT_TRUE(again) << again.error();

  const test::TempDir elsewhere;
  fs::create_directory_symlink(base.path(), elsewhere / "same");
  const core::ScopedConfigBaseOverride same_folder_by_another_path(elsewhere / "same");
  auto fresh = list_memory_documents();
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ(summaries_json_text(*again), summaries_json_text(*fresh));

  EXPECT_EQ(again->size(), kNotes + 2u - 100 + 40);
  for (const auto& summary : *again) {
    if (summary.type == MemoryType::note && summary.id != "n2" && summary.id != "n3") {
      EXPECT_EQ(summary.body_preview, text(note(summary.id))) << summary.id;
    }
  }
  EXPECT_EQ(find(*again, "n20")->body_preview, "# X20\nbody");
  EXPECT_EQ(find(*again, "n20")->heading_titles, std::vector<std::string>{"X20"});
  EXPECT_EQ(find(*again, "n22")->body_preview, "# H22\nbody");
  EXPECT_FALSE(find(*again, "n16"));
  EXPECT_EQ(find(*again, "new39")->body_preview, "# New\nadded");
  EXPECT_EQ(find(*again, "n2")->body_preview, "");
  EXPECT_EQ(find(*again, "n3")->body_preview, "");
}

TEST_F(Listing, NotesCarryPreviewsHeadingsDescriptionsAndRolesNewestFirst) {
  put(knowledge() / "关于我.md", "---\ndescription: me\n# comment\n---\n# Plan\n");
  put(knowledge() / "常用资料.md", std::string(1000 * 3, 'x'));
  put(knowledge() / "关于我们.md", "text ## here\n## Steps ##\n```\n# inside code\n```\n####### seven\n#NoSpace\n#\tTab\n"
                                   "   ### Indented\n# ###\n");
  put(knowledge() / "user.md", "a note named user");
  put(knowledge() / "style.md", "a note named style");
  put(knowledge() / "plan.MD", "x");
  put(knowledge() / ".hidden.md", "x");
  put(knowledge() / "noext", "x");
  put(knowledge() / "sub" / "deep.md", "x");
  fs::create_directories(knowledge() / "archive.md");
  std::string chinese;
  for (int i = 0; i < 1000; ++i) chinese += "中";
  put(knowledge() / "long.md", chinese);
  // Characters of one to four bytes, so that the preview's cut falls after each width.
  std::string mixed;
  for (int i = 0; i < 300; ++i) mixed += i % 7 == 0 ? "a\xF0\x9F\x98\x80" : i % 3 == 0 ? "\xC3\xA9" "b" : "中c";
  put(knowledge() / "mixed.md", mixed);
  for (const char* name :
       {"关于我.md", "常用资料.md", "关于我们.md", "user.md", "style.md", "long.md", "archive.md", "mixed.md"})
    set_mtime(knowledge() / name, 1000);
  set_mtime(knowledge() / "long.md", 2000);

  auto list = list_memory_documents();
  ASSERT_TRUE(list) << list.error();
  std::vector<std::string> ids;
  for (const auto& summary : *list) ids.push_back(summary.id);
  EXPECT_EQ(ids.size(), 10u) << ::testing::PrintToString(ids);
  EXPECT_FALSE(find(*list, "plan.MD") || find(*list, "plan") || find(*list, ".hidden") || find(*list, "deep"));
  EXPECT_EQ((*list)[2].id, "long") << "core files were written just now; the notes are older, long the newest of them";

  const auto* about = find(*list, "关于我");
  ASSERT_TRUE(about);
  EXPECT_EQ(about->description, "me");
  EXPECT_EQ(about->heading_titles, std::vector<std::string>{"Plan"});
  EXPECT_EQ(about->always_load_role, "about_me");
  EXPECT_EQ(find(*list, "常用资料")->always_load_role, "business_faq");
  const auto* headings = find(*list, "关于我们");
  EXPECT_EQ(headings->heading_titles, (std::vector<std::string>{"Steps", "Indented"}));
  EXPECT_EQ(headings->always_load_role, std::nullopt);
  EXPECT_EQ(find(*list, "long")->body_preview, chinese.substr(0, 400 * 3));
  EXPECT_EQ(find(*list, "mixed")->body_preview, core::truncate_chars(mixed, 400));
  for (const std::size_t cut : {397u, 398u, 399u, 400u, 401u}) {
    const std::string body = core::truncate_chars(mixed, cut) + "\xF0\x9F\x98\x80tail";
    put(knowledge() / "mixed.md", body);
    EXPECT_EQ(find(list_memory_documents().value(), "mixed")->body_preview, core::truncate_chars(body, 400)) << cut;
  }
  EXPECT_TRUE(find(*list, "user") && find(*list, "style") && find(*list, "style", MemoryType::style));
  EXPECT_EQ(find(*list, "archive")->body_preview, "");

  const auto json = nlohmann::json::parse(summaries_json_text({*find(*list, "user"), *about}));
  EXPECT_EQ(json[0].size(), 5u) << json.dump();
  EXPECT_EQ(json[1]["heading_titles"], nlohmann::json({"Plan"}));
  EXPECT_EQ(json[1]["always_load_role"], "about_me");
  EXPECT_EQ(json[1]["type"], "note");
}

TEST_F(Listing, HeadingsStopAtTwentyFour) {
  std::string body;
  for (int i = 1; i <= 30; ++i) body += "# h" + std::to_string(i) + "\n";
  const auto headings = note_heading_titles(body);
  ASSERT_EQ(headings.size(), 24u);
  EXPECT_EQ(headings.back(), "h24");
}

// A note that is a link to a file outside the memory folder would show that
// file's text in the listing: it is left out, as lookups leave it out.
TEST_F(Listing, ALinkLeadingOutOfTheMemoryFolderIsNotRead) {
  put(base / "private.txt", "secret text");
  fs::create_directories(knowledge());
  fs::create_symlink(base / "private.txt", knowledge() / "leak.md");
  put(knowledge() / "real.md", "mine");
  fs::create_symlink(knowledge() / "real.md", knowledge() / "alias.md");

  auto list = list_memory_documents();
  ASSERT_TRUE(list) << list.error();
  EXPECT_FALSE(find(*list, "leak"));
  for (const auto& summary : *list) EXPECT_EQ(summary.body_preview.find("secret"), std::string::npos);
  ASSERT_TRUE(find(*list, "alias")) << "a link that stays inside is listed";
  EXPECT_EQ(find(*list, "alias")->body_preview, "mine");
}

TEST_F(Listing, BuiltInTargetsSnapshotTheirFiles) {
  put(knowledge() / "关于我.md", "me");
  const auto targets =
      builtin_knowledge_targets(knowledge(), {BuiltinKnowledgeKind::about_me, BuiltinKnowledgeKind::business_faq});
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].snapshot.text, "me");
  EXPECT_EQ(targets[0].snapshot.state, TextFileDigest::State::loaded);
  EXPECT_EQ(targets[1].snapshot.state, TextFileDigest::State::missing);
}

}  // namespace
}  // namespace orvane::memory
