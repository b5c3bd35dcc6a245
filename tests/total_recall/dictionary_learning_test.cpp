// What learning may write into the user dictionary: each proposal vetted
// against its own text and the events it cites, the rules added into today's
// section of a dictionary whose other lines stay as the user wrote them, one
// backup per call, and no write over the user's own edit.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/atomic_file_faults.h"
#include "core/time_format.h"
#include "memory/parser/dictionary_text.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/learning_history.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "store_fixture.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/dictionary_learning.h"
#include "total_recall/learning/dictionary_update.h"
#include "total_recall/learning/learning_paths.h"

namespace orvane::total_recall::learning {
namespace {

namespace fs = std::filesystem;
using Candidate = TotalRecallLearningCandidate;
using fixture::kWholeStore;
using Rule = DictionaryRule;

TotalRecallEvent event(std::string id, std::int64_t ms, CaptureTrigger trigger, std::string app = "WeChat",
                       std::optional<std::string> key = std::nullopt) {
  TotalRecallEvent e;
  e.id = std::move(id);
  e.timestamp_ms = ms;
  e.trigger = trigger;
  e.app = std::move(app);
  e.window = "群聊";
  e.conversation_key = std::move(key);
  e.screenshot_path = "memory/.total-recall/assets/d/" + e.id + ".jpg";
  e.thumb_path = "memory/.total-recall/thumbs/d/" + e.id + ".jpg";
  return e;
}

// A voice paste and the text as sent a second later in the same window.
const std::vector<TotalRecallEvent> kEvents = {
    event("paste", 1000, CaptureTrigger::voice_input_paste),
    event("sent", 2000, CaptureTrigger::enter_send),
    event("sent_elsewhere", 2000, CaptureTrigger::enter_send, "Slack"),
    event("sent_before", 500, CaptureTrigger::enter_send),
    event("typed", 3000, CaptureTrigger::typing_pause),
};

Candidate proposal(std::string content, std::vector<std::string> evidence = {"paste", "sent"},
                   std::string claim = "用户把草稿改成了正确写法", std::optional<std::string> reason = std::nullopt) {
  Candidate c;
  c.type = "dictionary";
  c.new_content = std::move(content);
  c.evidence_ids = std::move(evidence);
  c.claim = std::move(claim);
  c.reason = std::move(reason);
  return c;
}

std::vector<std::string> statuses_after(std::vector<Candidate> candidates, std::string original = {}) {
  DictionaryChange change{original, {}, original};
  vet_and_apply_dictionary_candidates(candidates, kEvents, "2026-12-27", change);
  std::vector<std::string> statuses;
  for (const Candidate& c : candidates) statuses.push_back(c.status);
  return statuses;
}

TEST(DictionaryVetting, StatusOfEachProposal) {
  struct Case {
    const char* name;
    Candidate candidate;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"a date heading only", proposal("# 2024-05-01"), "rejected_missing_new_content"},
      {"blank content", proposal("  "), "rejected_missing_new_content"},
      {"a secret in the reason", proposal("Orvane", {"paste", "sent"}, "产品名", "用户的密码：Tw2024!x"), "rejected"},
      {"equal sides", proposal("Foo -> Foo"), "rejected_not_correction_rule"},
      {"not a term", proposal("请你帮我总结一下"), "rejected_invalid_dictionary_body"},
      {"a replacement without evidence", proposal("欧文 -> Orvane", {}), "rejected_no_voice_draft"},
      {"paste-only evidence", proposal("欧文 -> Orvane", {"paste"}), "rejected_no_final_evidence"},
      {"two applications", proposal("欧文 -> Orvane", {"paste", "sent_elsewhere"}), "rejected_unrelated_edit"},
      {"Enter before the paste", proposal("欧文 -> Orvane", {"paste", "sent_before"}), "rejected_unrelated_edit"},
      {"a replacement with its evidence", proposal("欧文 -> Orvane"), "applied"},
      {"two-character names without a category word", proposal("张三 -> 章三", {"paste", "sent"}, "改了名字"),
       "rejected_not_dictionary_target"},
      {"a term without evidence", proposal("Orvane", {}), "rejected_missing_evidence"},
      {"a sentence, not a term", proposal("我的朋友去了", {"paste", "typed"}, "人名"), "rejected_not_dictionary_target"},
      {"a Chinese term the claim does not name", proposal("福星高照", {"paste", "typed"}, "用户写了"),
       "rejected_not_dictionary_target"},
      {"a Chinese term the claim names as a product", proposal("福星高照", {"paste", "typed"}, "产品名福星高照"),
       "applied"},
      {"a term with ASCII letters", proposal("Orvane2", {"paste", "typed"}, "随便"), "applied"},
  };
  for (const Case& c : cases) EXPECT_EQ(statuses_after({c.candidate}).front(), c.status) << c.name;

  // A term, a claim or a reason that masking would change holds a value: refused.
  for (const char* term : {"key: Kq7#vm2Rx9x", "电脑开机 PIN 我改成 2468 了", "刚才的登录码是 583 204",
                           "我的护照号码是：E30153103", "MFA：602914", "菜鸟驿站取件码 3-5-2087"}) {
    EXPECT_EQ(statuses_after({proposal(term, {"paste", "typed"}, "产品名")}).front(), "rejected") << term;
    EXPECT_EQ(statuses_after({proposal("Orvane", {"paste", "typed"}, std::string("产品名，") + term)}).front(), "rejected")
        << term;
  }

  Candidate other_kind = proposal("Orvane");
  other_kind.type = "knowledge_note";
  EXPECT_EQ(statuses_after({other_kind}).front(), "rejected");
  // With "人名" in the claim the remaining checks decide.
  EXPECT_EQ(statuses_after({proposal("张三 -> 章三", {"paste", "sent"}, "人名：张三改成章三")}).front(), "applied");
}

TEST(DictionaryVetting, LaterProposalsSeeEarlierOnes) {
  EXPECT_EQ(statuses_after({proposal("Orvane"), proposal("orvane")}), (std::vector<std::string>{"applied", "duplicate"}));
  EXPECT_EQ(statuses_after({proposal("orvane")}, "# 2024-05-01\n\nOrvane\n"), (std::vector<std::string>{"duplicate"}));
}

TEST(DictionaryVetting, ConversationKeysDecideBeforeTheWindow) {
  const std::vector<TotalRecallEvent> events = {
      event("p", 1000, CaptureTrigger::voice_assistant_paste, "A", "chat-1"),
      event("f", 2000, CaptureTrigger::typing_pause, "B", "chat-1"),
      event("g", 2000, CaptureTrigger::typing_pause, "A", "chat-2"),
  };
  EXPECT_EQ(check_correction_evidence(events, {"p", "f"}), std::nullopt);
  EXPECT_EQ(check_correction_evidence(events, {"p", "g"}), "rejected_unrelated_edit");
  EXPECT_EQ(check_correction_evidence(events, {"p", "unknown"}), "rejected_no_final_evidence");
}

TEST(DictionaryUpdate, KeepsEveryLineAndFillsTodaysSection) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const std::vector<Rule> added = {{"Alpha", {}}, {"a", "b"}};
  const std::vector<Case> cases = {
      {"empty: the rendered layout", "", "# 2026-12-27\n\nAlpha\na → b\n"},
      {"today's section first, before its own rules", "# 标题\n# 2026-12-27\n\nOld\n",
       "# 标题\n# 2026-12-27\n\nAlpha\na → b\nOld\n"},
      {"a new section before the older dates", "# 标题\n- Tokenizer\n## 2024-05-01\n* x\n",
       "# 标题\n- Tokenizer\n\n# 2026-12-27\n\nAlpha\na → b\n\n## 2024-05-01\n* x\n"},
      {"a new section before the undated one", "# 未记录时间\n\nLoose\n",
       "# 2026-12-27\n\nAlpha\na → b\n\n# 未记录时间\n\nLoose\n"},
      {"no date heading: at the end", "Just words\n", "Just words\n\n# 2026-12-27\n\nAlpha\na → b\n"},
      {"a newer date stays above", "# 2027-01-01\n\nLater", "# 2027-01-01\n\nLater\n\n# 2026-12-27\n\nAlpha\na → b\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(insert_learned_rules(c.before, added, "2026-12-27"), c.after) << c.name;
}

class DictionaryLearning : public ::testing::Test {
 protected:
  DictionaryLearning() {
    // Ids as the capture makes them, so the calls read only their days' files.
    for (auto e : {event("tr_1714564800000_00000001", 1714564800000, CaptureTrigger::voice_input_paste),
                   event("tr_1714564801000_00000002", 1714564801000, CaptureTrigger::enter_send)})
      EXPECT_TRUE(append_total_recall_event(config.path(), e));
  }

  Candidate term(std::string text) const {
    return proposal(std::move(text), {"tr_1714564800000_00000001", "tr_1714564801000_00000002"}, "产品名");
  }
  fs::path dictionary() const { return config / "memory" / "dictionary.md"; }
  fs::path backups() const { return config / "memory" / ".learning" / "backups" / "core"; }
  std::vector<fs::path> backup_files() const {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(backups(), error)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  std::vector<Candidate> stored(std::string_view episode) const {
    return load_learning_candidates(total_recall_candidates_path(config.path(), total_recall_file_stem(episode)))
        .value();
  }

  test::TempDir config;
};

TEST_F(DictionaryLearning, KeepsWhatTheUserWroteAndTakesOneBackup) {
  const std::string mine =
      "# 我的词典\n<!-- 手写的 -->\n- Tokenizer\n## 2024-05-01\n\n* OpenAI\n-Claude -> Claude Code\n";
  test::write_file(dictionary(), mine);
  const auto outcome =
      apply_learn_dictionary_ops(config.path(), kWholeStore, {term("Alpha1"), term("Beta2"), term("Gamma3")}).value();
  ASSERT_EQ(outcome.memory_writes.size(), 1u);
  EXPECT_EQ(outcome.memory_writes[0].target, "memory://dictionary.md");
  EXPECT_EQ(outcome.memory_writes[0].count, 3u);

  const std::string after = test::read_file(dictionary());
  const std::string today = core::format_local_date(std::chrono::system_clock::now());
  EXPECT_EQ(after, "# 我的词典\n<!-- 手写的 -->\n- Tokenizer\n\n# " + today +
                       "\n\nAlpha1\nBeta2\nGamma3\n\n## 2024-05-01\n\n* OpenAI\n-Claude -> Claude Code\n");
  const auto terms = memory::parse_dictionary_markdown(after);
  for (const char* expected : {"Tokenizer", "OpenAI", "Claude Code", "Alpha1", "Beta2", "Gamma3"})
    EXPECT_NE(std::find(terms.begin(), terms.end(), expected), terms.end()) << expected;

  const auto files = backup_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(test::read_file(files[0]), mine);
  for (const Candidate& c : outcome.candidates) {
    EXPECT_EQ(c.status, "applied");
    EXPECT_EQ(c.backup_path, "memory://.learning/backups/core/" + files[0].filename().string());
  }
  EXPECT_EQ(outcome.candidates[2].new_content, after);
  EXPECT_EQ(outcome.candidates[0].normalized_value, "Alpha1");
  EXPECT_EQ(stored("seg-1").size(), 3u);
  const auto history = memory::read_learning_history(config.path(), memory::LearningHistoryDictionary{}).value();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history.front().summary, "新增词典规则：Gamma3。");
  EXPECT_EQ(history.front().episode_id, "seg-1");
}

TEST_F(DictionaryLearning, AnEmptyDictionaryGetsNoBackupAndNothingAppliedWritesNothing) {
  const auto outcome = apply_learn_dictionary_ops(config.path(), kWholeStore, {term("Alpha1")}).value();
  EXPECT_FALSE(outcome.candidates[0].backup_path);
  EXPECT_TRUE(backup_files().empty());
  EXPECT_EQ(test::read_file(dictionary()).substr(0, 2), "# ");

  const std::string before = test::read_file(dictionary());
  const auto again = apply_learn_dictionary_ops(config.path(), kWholeStore, {term("alpha1")}).value();
  EXPECT_EQ(again.candidates[0].status, "duplicate");
  EXPECT_TRUE(again.memory_writes.empty());
  EXPECT_EQ(test::read_file(dictionary()), before);
  EXPECT_TRUE(backup_files().empty());
}

TEST_F(DictionaryLearning, BackupsNeverReplaceEachOtherAndFiveRemain) {
  test::write_file(dictionary(), "Start\n");
  test::write_file(backups() / "notes.txt", "mine");
  std::vector<std::string> texts_before;
  for (int i = 0; i < 7; ++i) {
    texts_before.push_back(test::read_file(dictionary()));
    ASSERT_TRUE(apply_learn_dictionary_ops(config.path(), kWholeStore, {term("Word" + std::to_string(i))}));
  }
  auto files = backup_files();
  ASSERT_EQ(files.size(), 6u);
  EXPECT_EQ(files.back().filename(), "notes.txt");
  files.pop_back();
  // Numbered names sort by time here: the five newest, each the text before its call.
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(test::read_file(files[i]), texts_before[i + 2]) << i;
}

TEST_F(DictionaryLearning, TheUsersEditBetweenReadAndWriteWins) {
  // Also over a dictionary the user made after learning found none.
  for (const bool existed : {true, false}) {
    if (existed) test::write_file(dictionary(), "Start\n");
    else fs::remove(dictionary());
    auto plan = prepare_dictionary_learning(config.path(), kWholeStore, {term("Alpha1")}).value();
    ASSERT_TRUE(memory::save_core_memory_file(dictionary(), memory::MemoryType::dictionary, "Mine\n", std::nullopt));
    EXPECT_EQ(commit_dictionary_learning(config.path(), std::move(plan)).error(), "MEMORY_REVISION_CONFLICT") << existed;
    EXPECT_EQ(test::read_file(dictionary()), "Mine\n") << existed;
    EXPECT_TRUE(backup_files().empty()) << existed;
    EXPECT_TRUE(stored("seg-1").empty()) << existed;
  }
}

TEST_F(DictionaryLearning, AFailedWriteLeavesEverythingAsItWas) {
  const std::string mine = "# 2024-05-01\n\nStart\n";
  test::write_file(dictionary(), mine);
  {
    const core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::replace);
    EXPECT_FALSE(apply_learn_dictionary_ops(config.path(), kWholeStore, {term("Alpha1")}));
  }
  EXPECT_EQ(test::read_file(dictionary()), mine);
  EXPECT_TRUE(stored("seg-1").empty());

  // The candidates file cannot be saved once the dictionary is written: the
  // dictionary is put back byte for byte.
  const fs::path candidates = config / "memory" / ".total-recall" / "agent" / "candidates";
  fs::create_directories(candidates.parent_path());
  fs::create_symlink(config / "nowhere", candidates);
  EXPECT_FALSE(apply_learn_dictionary_ops(config.path(), kWholeStore, {term("Alpha1")}));
  EXPECT_EQ(test::read_file(dictionary()), mine);
  EXPECT_TRUE(memory::read_learning_history(config.path(), memory::LearningHistoryDictionary{}).value().empty());
}

TEST_F(DictionaryLearning, AnUnreadableCandidatesFileFailsBeforeAnyWrite) {
  test::write_file(dictionary(), "Start\n");
  // Not damage, which is set aside, but a file that cannot be read at all.
  fs::create_directories(total_recall_candidates_path(config.path(), total_recall_file_stem("seg-1")));
  EXPECT_FALSE(apply_learn_dictionary_ops(config.path(), kWholeStore, {term("Alpha1")}));
  EXPECT_EQ(test::read_file(dictionary()), "Start\n");
  EXPECT_TRUE(backup_files().empty());
}

}  // namespace
}  // namespace orvane::total_recall::learning
