// The memory files as the file tools show and change them: read_file hands
// out a note or the dictionary with its secret values masked under numbered
// marks, records the revision of the file as stored, and edit_file and
// write_file put each value whose mark the model kept back as the user wrote
// it, and refuse a change that would drop one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/digest.h"
#include "file_change_fixture.h"
#include "support/stored_secrets.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string kNote(test::kNoteWithSecrets);

struct MaskedMemoryFiles : FileChangeTools {
  // What read_file showed of a file, without the note's notice.
  std::string shown(std::string path, const std::shared_ptr<ToolContext>& context) {
    auto read = call("read_file", {{"path", path}}, context);
    EXPECT_TRUE(read) << read.error();
    if (!read) return {};
    std::string text = read->output;
    return text.substr(0, text.find("\n\n[系统提示]"));
  }
  // The text's first masked line.
  static std::string masked_line(std::string_view text) {
    const std::size_t mark = text.find("[已隐藏 ");
    const std::size_t start = text.rfind('\n', mark) + 1;
    return std::string(text.substr(start, text.find('\n', mark) - start));
  }
};

TEST_F(MaskedMemoryFiles, ReadShowsTheMaskedTextAndRecordsTheStoredRevision) {
  put(knowledge() / "home.md", kNote);
  put(config() / "memory" / "dictionary.md", kNote);
  const auto context = run();
  for (const char* path : {"memory/knowledge/home.md", "memory/dictionary.md"}) {
    const std::string text = shown(path, context);
    EXPECT_TRUE(test::holds_no_stored_secret(text));
    EXPECT_THAT(text, HasSubstr("路由器在书房，型号 AX3000。\n"));
    EXPECT_THAT(text, HasSubstr("| 系统 | 账号 | 密码 |"));
  }
  EXPECT_EQ(context->memory_read_revisions->check(knowledge() / "home.md"),
            (RecordedReadRevision{RecordedReadRevision::State::complete, core::sha256_hex(kNote)}));
}

TEST_F(MaskedMemoryFiles, AnEditOfTheMaskedViewKeepsTheStoredValues) {
  put(knowledge() / "home.md", kNote);
  const auto context = run();
  const std::string view = shown("memory/knowledge/home.md", context);
  const std::string password_line = masked_line(view);
  ASSERT_FALSE(password_line.empty());

  EXPECT_EQ(outcome("edit_file", {{"path", "memory/knowledge/home.md"}, {"old_text", "书房"}, {"new_text", "客厅"}}, context),
            "ok: File edited successfully: memory/knowledge/home.md (1 replacement made)");
  // The old text is a masked line: the edit lands on the stored line it stands for.
  EXPECT_THAT(outcome("edit_file",
                      {{"path", "memory/knowledge/home.md"}, {"old_text", password_line}, {"new_text", password_line + "\n去年换过"}},
                      context),
              HasSubstr("File edited successfully"));
  std::string expected = kNote;
  expected.replace(expected.find("书房"), 6, "客厅");
  expected.insert(expected.find('\n', expected.find("Tp8866aa")) + 1, "去年换过\n");
  EXPECT_EQ(test::read_file(knowledge() / "home.md"), expected);

  // A miss shows the file as read_file does.
  const std::string missed =
      outcome("edit_file", {{"path", "memory/knowledge/home.md"}, {"old_text", "Sunday"}, {"new_text", "x"}}, context);
  EXPECT_THAT(missed, HasSubstr("No matches found"));
  EXPECT_TRUE(test::holds_no_stored_secret(missed));
}

TEST_F(MaskedMemoryFiles, AWriteOfWhatWasReadKeepsTheStoredValues) {
  put(config() / "memory" / "dictionary.md", kNote);
  put(knowledge() / "home.md", kNote);
  const auto context = run();
  for (const char* path : {"memory/dictionary.md", "memory/knowledge/home.md"}) {
    std::string view = shown(path, context);
    view.replace(view.find("书房"), 6, "客厅");
    EXPECT_THAT(outcome("write_file", {{"path", path}, {"content", view}}, context), HasSubstr("updated")) << path;
  }
  std::string expected = kNote;
  expected.replace(expected.find("书房"), 6, "客厅");
  EXPECT_EQ(test::read_file(config() / "memory" / "dictionary.md"), expected);
  EXPECT_EQ(test::read_file(knowledge() / "home.md"), expected);
}

// The dictionary is read as entries: a term naming a credential masks nothing on the next line.
TEST_F(MaskedMemoryFiles, TheDictionaryIsShownAsEntries) {
  put(config() / "memory" / "dictionary.md", "GitHub Token\nPostgreSQL\n路由器密码 Tp8866aa\n");
  EXPECT_EQ(shown("memory/dictionary.md", run()), "GitHub Token\nPostgreSQL\n路由器密码 [已隐藏 1]\n");
}

TEST_F(MaskedMemoryFiles, AMovedMarkKeepsItsValueAndADroppedOneIsRefused) {
  put(knowledge() / "home.md", kNote);
  const auto context = run();
  const std::string view = shown("memory/knowledge/home.md", context);
  ASSERT_THAT(view, HasSubstr("管理后台密码 [已隐藏 1]\n"));
  EXPECT_THAT(outcome("edit_file",
                      {{"path", "memory/knowledge/home.md"},
                       {"old_text", "管理后台密码 [已隐藏 1]"},
                       {"new_text", "书房那台的管理后台密码：[已隐藏 1]（去年换过）"}},
                      context),
              HasSubstr("File edited successfully"));
  std::string expected = kNote;
  expected.replace(expected.find("管理后台密码 Tp8866aa"), std::string("管理后台密码 Tp8866aa").size(),
                   "书房那台的管理后台密码：Tp8866aa（去年换过）");
  EXPECT_EQ(test::read_file(knowledge() / "home.md"), expected);

  const std::string refused = outcome(
      "edit_file",
      {{"path", "memory/knowledge/home.md"}, {"old_text", "书房那台的管理后台密码：[已隐藏 1]（去年换过）"}, {"new_text", "管理后台密码已换"}},
      context);
  EXPECT_THAT(refused, HasSubstr("[已隐藏 1]"));
  EXPECT_THAT(refused, HasSubstr("keep each such mark"));
  EXPECT_TRUE(test::holds_no_stored_secret(refused));
  EXPECT_THAT(outcome("write_file", {{"path", "memory/knowledge/home.md"}, {"content", "# 家里网络\n"}}, context),
              HasSubstr("keep each such mark"));
  EXPECT_EQ(test::read_file(knowledge() / "home.md"), expected);
}

}  // namespace
}  // namespace orvane::agent
