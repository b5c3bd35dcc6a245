// The learning history's append: trimmed fields, the order of its refusals,
// and lines read back newest first with one warning per line that does not read.
#include <gtest/gtest.h>

#include "log/log.h"
#include "memory/storage/learning_history.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::memory {
namespace {

TEST(LearningHistoryAppend, TrimsRefusesBlanksAndReadsBackNewestFirst) {
  test::TempDir config;
  const LearningHistoryTarget notes = LearningHistoryKnowledge{"常用资料"};
  EXPECT_EQ(append_learning_history(config.path(), notes, "  ", " ").error(), "写入历史摘要不能为空");
  EXPECT_EQ(append_learning_history(config.path(), notes, "x", " ").error(), "写入历史 episode_id 不能为空");
  EXPECT_FALSE(std::filesystem::exists(config / "memory" / ".learning"));

  const auto first = append_learning_history(config.path(), notes, " 第一条 ", " seg-1 ").value();
  EXPECT_EQ(first.summary, "第一条");
  EXPECT_EQ(first.episode_id, "seg-1");
  EXPECT_EQ(first.at.size(), 20u);  // 2026-12-27T10:00:00Z
  EXPECT_EQ(first.at.back(), 'Z');
  append_learning_history(config.path(), notes, "第二条", "seg-2").value();
  const auto path = learning_history_path(config.path(), notes);
  EXPECT_EQ(path, config / "memory" / ".learning" / "knowledge" / "常用资料.jsonl");
  const std::string text = test::read_file(path);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            R"({"at":")" + first.at + R"(","summary":"第一条","episode_id":"seg-1"})");

  test::write_file(path, text + "\nnot json\n{\"at\":\"x\",\"summary\":\"y\"}\n");
  log::Capture capture;
  const auto records = read_learning_history(config.path(), notes).value();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].summary, "第二条");
  const auto messages = capture.messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "[Memory] Skipped malformed learning history record"), 2);
}

// A process stopped mid-append leaves a last line without its line feed: the
// next record starts a line of its own rather than being swallowed by it.
TEST(LearningHistoryAppend, ATornLastLineIsEndedFirst) {
  test::TempDir config;
  const LearningHistoryTarget notes = LearningHistoryKnowledge{"笔记"};
  const auto path = learning_history_path(config.path(), notes);
  test::write_file(path, R"({"at":"2026-01-01T00:00:00Z","summary":"完整","episode_id":"s"})" "\n" R"({"at":"2026-01-01T00:00)");
  ASSERT_TRUE(append_learning_history(config.path(), notes, "新的一条", "seg-2"));
  const auto records = read_learning_history(config.path(), notes).value();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].summary, "新的一条");
  EXPECT_EQ(records[1].summary, "完整");
}

// Its lines come from screen text: owner-only files in owner-only folders,
// also where an older version left them open to others.
TEST(LearningHistoryAppend, FilesAndFoldersAreTheOwnersOnly) {
  namespace fs = std::filesystem;
  test::TempDir config;
  const fs::path root = config / "memory" / ".learning";
  fs::create_directories(root);
  fs::permissions(root, fs::perms(0755), fs::perm_options::replace);
  test::write_file(root / "dictionary.jsonl", "");
  fs::permissions(root / "dictionary.jsonl", fs::perms(0644), fs::perm_options::replace);
  ASSERT_TRUE(append_learning_history(config.path(), LearningHistoryDictionary{}, "新增词典规则：A。", "seg"));
  ASSERT_TRUE(append_learning_history(config.path(), LearningHistoryKnowledge{"笔记"}, "更新了知识库。", "seg"));
  const auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(root), fs::perms(0700));
  EXPECT_EQ(mode(root / "knowledge"), fs::perms(0700));
  EXPECT_EQ(mode(root / "dictionary.jsonl"), fs::perms(0600));
  EXPECT_EQ(mode(root / "knowledge" / "笔记.jsonl"), fs::perms(0600));
}

}  // namespace
}  // namespace orvane::memory
