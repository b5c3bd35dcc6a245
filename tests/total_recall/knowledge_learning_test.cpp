// What learning may change in a knowledge note: the targets it may name, the
// note as the agent reads it, the merge of a learned section, and the update's
// rules in their order, with the note put back when its record cannot be saved.
#include <gtest/gtest.h>

#include <thread>

#include "core/config_dir.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/learning_backups.h"
#include "memory/storage/learning_history.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/note_operations.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "store_fixture.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/dictionary_learning.h"
#include "total_recall/learning/knowledge_notes.h"
#include "total_recall/learning/knowledge_vetting.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/store_root.h"

namespace orvane::total_recall::learning {
namespace {

namespace fs = std::filesystem;
using Candidate = TotalRecallLearningCandidate;
using fixture::kWholeStore;

TEST(KnowledgeTargets, WhichNamesResolve) {
  const std::string sixty(60, 'n');
  struct Case {
    std::string text;
    std::optional<std::string> stem;
  };
  const std::vector<Case> cases = {
      {"  memory/knowledge/常用资料.md  ", "常用资料"},
      {"memory://memory/knowledge/plan.md", "plan"},
      {"memory://knowledge/plan.md", std::nullopt},
      {"knowledge/plan.md", std::nullopt},
      {"memory/knowledge/plan.MD", std::nullopt},
      {"memory/knowledge/.md", std::nullopt},
      {"memory/knowledge/.hidden.md", std::nullopt},
      {"memory/knowledge/a/b.md", std::nullopt},
      {"memory/knowledge/a\\b.md", std::nullopt},
      {"memory/knowledge/a:b.md", std::nullopt},
      {"memory/knowledge/a..b.md", std::nullopt},
      {"memory/knowledge/" + sixty + ".md", sixty},
      {"memory/knowledge/" + sixty + "n.md", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto target = resolve_knowledge_note_target(c.text);
    EXPECT_EQ(target ? std::optional(target->stem) : std::nullopt, c.stem) << c.text;
  }
  const auto plan = resolve_knowledge_note_target("memory/knowledge/plan.md").value();
  EXPECT_EQ(plan.uri, "memory://knowledge/plan.md");
  EXPECT_EQ(plan.relative_path, "memory/knowledge/plan.md");
}

class KnowledgeNotes : public ::testing::Test {
 protected:
  fs::path note(std::string_view stem) const { return config / "memory" / "knowledge" / (std::string(stem) + ".md"); }
  LoadedKnowledgeNote loaded(std::string_view stem) const {
    const auto target = resolve_knowledge_note_target("memory/knowledge/" + std::string(stem) + ".md").value();
    return load_knowledge_note_for_learning(config.path(), target).value().value();
  }
  nlohmann::json read(std::string_view target) const {
    return nlohmann::json::parse(read_knowledge_note_for_learning(config.path(), target).value());
  }
  test::TempDir config;
};

TEST_F(KnowledgeNotes, TheAgentsRead) {
  EXPECT_EQ(read(" bad "), nlohmann::json({{"status", "rejected_invalid_target"}, {"target_document", " bad "}}));
  EXPECT_EQ(read("memory/knowledge/none.md"),
            nlohmann::json({{"status", "not_found"}, {"target_document", "memory://knowledge/none.md"}}));
  test::write_file(note("plan"), std::string(20000, 'a'));
  auto found = read("memory/knowledge/plan.md");
  EXPECT_EQ(found["status"], "found");
  EXPECT_EQ(found["matched_title"], "plan");
  EXPECT_EQ(found["body"].get<std::string>().size(), 20000u);
  EXPECT_EQ(found["body_truncated"], false);
  EXPECT_TRUE(found["description"].is_null());

  test::write_file(note("plan"), "---\ndescription: " + std::string(2001, 'd') + "\n---\n" + std::string(20001, 'a'));
  found = read("memory/knowledge/plan.md");
  const std::string body = found["body"];
  EXPECT_EQ(found["body_truncated"], true);
  EXPECT_EQ(body.substr(0, 19929), std::string(19929, 'a'));
  EXPECT_EQ(body.substr(19929), "\n\n[Knowledge note content truncated at the model-consumption boundary.]");
  EXPECT_EQ(found["description"].get<std::string>().substr(0, 1930), std::string(1929, 'd') + "\n");
  // Keys sorted, two blanks of indent.
  EXPECT_EQ(read_knowledge_note_for_learning(config.path(), "memory/knowledge/none.md").value(),
            "{\n  \"status\": \"not_found\",\n  \"target_document\": \"memory://knowledge/none.md\"\n}");
}

TEST_F(KnowledgeNotes, MergingALearnedFragment) {
  struct Case {
    const char* name;
    std::string body;
    std::string fragment;
    std::optional<std::string> merged;  // nothing: a duplicate
    bool backed_up;
  };
  const std::vector<Case> cases = {
      {"already a substring", "# A\n\nx\n\nmore", "x", std::nullopt, false},
      {"same lines once trimmed", "## 配置\n  a  \n\nb\n# 下一节\n", "## 配置\na\nb", std::nullopt, false},
      {"another level and spacing replaces the section", "intro\n\n#  多个  空格\nold\n# next\nrest\n",
       "### 多个 空格\nnew", "intro\n\n### 多个 空格\nnew\n\n# next\nrest\n", true},
      {"a level-2 section with its level-3 parts", "## S\na\n### sub\nb\n## T\nc", "## S\nnew",
       "## S\nnew\n\n## T\nc", true},
      {"a section that runs to the end", "# A\nx\n# S\nold", "# S\nnew", "# A\nx\n\n# S\nnew", true},
      {"an unknown heading is appended", "# A\nx\n", "# B\ny", "# A\nx\n\n# B\ny", false},
      {"no heading is appended", "text  \n", "more", "text\n\nmore", false},
      {"an empty body", "", "more", "\n\nmore", false},
  };
  for (const Case& c : cases) {
    test::write_file(note("n"), c.body);
    const auto merge = merge_knowledge_append(loaded("n"), c.fragment);
    if (c.merged) {
      ASSERT_TRUE(std::holds_alternative<KnowledgeMergeBody>(merge.outcome)) << c.name;
      EXPECT_EQ(std::get<KnowledgeMergeBody>(merge.outcome).body, *c.merged) << c.name;
    } else {
      EXPECT_TRUE(std::holds_alternative<KnowledgeMergeDuplicate>(merge.outcome)) << c.name;
    }
    EXPECT_EQ(merge.replaces_section, c.backed_up) << c.name;
  }
}

class KnowledgeUpdate : public KnowledgeNotes {
 protected:
  KnowledgeUpdate() {
    TotalRecallEvent typed;
    typed.id = "typed";
    typed.timestamp_ms = 1714564800000;
    typed.trigger = CaptureTrigger::typing_pause;
    typed.app = "Notes";
    TotalRecallEvent pasted = typed;
    pasted.id = "pasted";
    pasted.trigger = CaptureTrigger::voice_input_paste;
    EXPECT_TRUE(append_total_recall_event(config.path(), typed));
    EXPECT_TRUE(append_total_recall_event(config.path(), pasted));
    test::write_file(note("plan"), "---\ndescription: 计划\nextra: dropped\n---\n# 计划\n\n1234567\n");
  }

  static Candidate update(std::string mode = "append", std::string content = "# 新节\n内容") {
    Candidate c;
    c.type = "knowledge_note";
    c.claim = std::move(mode);
    c.target_document = "memory/knowledge/plan.md";
    c.new_content = std::move(content);
    c.evidence_ids = {"typed"};
    c.reason = "用户整理了计划";
    c.confidence = 0.8f;
    return c;
  }
  template <class Change>
  static Candidate update_with(Change change) {
    Candidate c = update();
    change(c);
    return c;
  }
  std::string status_of(Candidate candidate) {
    return vet_knowledge_candidate(config.path(), kWholeStore, std::move(candidate)).value().candidate.status;
  }
  std::vector<Candidate> stored() const {
    return load_learning_candidates(total_recall_candidates_path(config.path(), total_recall_file_stem("seg-1")))
        .value();
  }
};

TEST_F(KnowledgeUpdate, RulesInTheirOrder) {
  struct Case {
    const char* name;
    Candidate candidate;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"no target and no evidence",
       update_with([](Candidate& c) { c.target_document = "x"; c.evidence_ids.clear(); }), "rejected_invalid_target"},
      {"an archived note", update_with([](Candidate& c) { c.target_document = "memory/knowledge/[归档]旧.md"; }),
       "rejected_archived_target"},
      {"another title's case", update_with([](Candidate& c) { c.title = "Plan"; }), "rejected_title_mismatch"},
      {"a missing note", update_with([](Candidate& c) { c.target_document = "memory/knowledge/none.md"; }),
       "not_found"},
      {"no evidence", update_with([](Candidate& c) { c.evidence_ids.clear(); }), "rejected_no_evidence"},
      {"only voice drafts", update_with([](Candidate& c) { c.evidence_ids = {"pasted"}; }),
       "rejected_draft_only_evidence"},
      {"no reason", update_with([](Candidate& c) { c.reason = " "; }), "rejected_no_reason"},
      {"confidence 0.71", update_with([](Candidate& c) { c.confidence = 0.71f; }), "rejected_low_confidence"},
      {"no confidence", update_with([](Candidate& c) { c.confidence.reset(); }), "rejected_low_confidence"},
      {"risk Low", update_with([](Candidate& c) { c.risk = "Low"; }), "rejected_high_risk"},
      {"risk with blanks", update_with([](Candidate& c) { c.risk = " low"; }), "rejected_high_risk"},
      {"mode in capitals", update_with([](Candidate& c) { c.claim = "Append"; }), "rejected_invalid_mode"},
      {"no content", update_with([](Candidate& c) { c.new_content.reset(); }), "rejected_mode_args_mismatch"},
      {"a replacement under half the body", update("replace", "短"), "rejected_too_short"},
  };
  for (const Case& c : cases) EXPECT_EQ(status_of(c.candidate), c.status) << c.name;
  EXPECT_EQ(test::read_file(note("plan")), "---\ndescription: 计划\nextra: dropped\n---\n# 计划\n\n1234567\n");
  EXPECT_EQ(stored().size(), cases.size());
}

TEST_F(KnowledgeUpdate, AnAppliedUpdateWritesTheNoteAndItsRecords) {
  Candidate first = update_with([](Candidate& c) {
    c.confidence = 0.72f;
    c.evidence_ids = {"typed", "pasted"};
    c.title = " ";
  });
  const auto applied = vet_knowledge_candidate(config.path(), kWholeStore, first).value();
  EXPECT_EQ(applied.candidate.status, "applied");
  EXPECT_EQ(applied.candidate.title, "plan");
  EXPECT_EQ(applied.candidate.section_title, "新节");
  EXPECT_EQ(applied.candidate.target_document, "memory://knowledge/plan.md");
  EXPECT_EQ(applied.candidate.new_content, "# 计划\n\n1234567\n\n# 新节\n内容");
  EXPECT_EQ(applied.candidate.description, "计划");
  ASSERT_EQ(applied.memory_writes.size(), 1u);
  EXPECT_EQ(applied.memory_writes[0].target, "memory://knowledge/plan.md");
  EXPECT_EQ(test::read_file(note("plan")), "---\ndescription: 计划\n---\n# 计划\n\n1234567\n\n# 新节\n内容\n");
  const auto history =
      memory::read_learning_history(config.path(), memory::LearningHistoryKnowledge{"plan"}).value();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].summary, "用户整理了计划。");

  // A second update of the section replaces the first's candidate; the
  // duplicate that follows is kept beside it.
  EXPECT_EQ(status_of(update("append", "# 新节\n更新")), "applied");
  EXPECT_EQ(status_of(update("append", "# 新节\n更新")), "duplicate");
  const auto candidates = stored();
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].new_content, "# 计划\n\n1234567\n\n# 新节\n更新");
  EXPECT_EQ(candidates[1].status, "duplicate");
  // Replace against a body of 7 characters passes with 3.
  test::write_file(note("plan"), "1234567");
  EXPECT_EQ(status_of(update("replace", "abc")), "applied");
}

// A password the user keeps in a note: learning reads it as a numbered
// mark, merges the section with the line rewritten and moved, and the value
// still stands; a merge that drops the mark, or names a mark the read had
// not, is refused with what to do, and the note stays as it was.
TEST_F(KnowledgeUpdate, AStoredValueOutlivesARewriteOfItsLineAndADropIsRefused) {
  const std::string stored = "# 账号\n\n- 管理员密码：Rq7741zz\n- 机房在三楼\n";
  test::write_file(note("plan"), stored);
  const std::string read = read_knowledge_note_for_learning(config.path(), "memory/knowledge/plan.md").value();
  EXPECT_EQ(read.find("Rq7741zz"), std::string::npos);
  ASSERT_NE(read.find("- 管理员密码：[已隐藏 1]"), std::string::npos) << read;

  EXPECT_EQ(status_of(update("append", "# 账号\n\n- 机房搬到四楼\n- 机房电脑的管理员密码：[已隐藏 1]")), "applied");
  EXPECT_EQ(test::read_file(note("plan")), "# 账号\n\n- 机房搬到四楼\n- 机房电脑的管理员密码：Rq7741zz\n");

  for (const auto& [content, status] : {std::pair{"# 账号\n\n- 机房搬到五楼", "rejected_drops_hidden_value"},
                                        std::pair{"# 账号\n\n- 管理员密码：[已隐藏 2]", "rejected_unknown_mark"}}) {
    const auto refused = vet_knowledge_candidate(config.path(), kWholeStore, update("append", content)).value();
    EXPECT_EQ(refused.candidate.status, status);
    EXPECT_NE(refused.candidate.reason.value_or("").find("[已隐藏"), std::string::npos) << refused.candidate.reason.value_or("");
    EXPECT_EQ(refused.candidate.reason.value_or("").find("Rq7741zz"), std::string::npos);
  }
  EXPECT_EQ(test::read_file(note("plan")), "# 账号\n\n- 机房搬到四楼\n- 机房电脑的管理员密码：Rq7741zz\n");
}

// The backup holds the user's own text: a clear of the Total Recall store leaves it.
TEST_F(KnowledgeUpdate, TheBackupOutlivesAClearOfTheStore) {
  const std::string before = test::read_file(note("plan"));
  const auto applied = vet_knowledge_candidate(config.path(), kWholeStore, update("replace", "# 计划\n\n全新的正文")).value();
  ASSERT_EQ(applied.candidate.status, "applied");
  const std::string prefix = "memory://.learning/backups/knowledge/";
  ASSERT_TRUE(applied.candidate.backup_path && applied.candidate.backup_path->starts_with(prefix));
  const fs::path backup = config / "memory" / ".learning" / "backups" / "knowledge" /
                          applied.candidate.backup_path->substr(prefix.size());
  ASSERT_TRUE(remove_total_recall_root(total_recall_root(config.path())));
  EXPECT_EQ(test::read_file(backup), before);
}

// Learning keeps the note's front matter as it was: a body of the model's
// cannot give a note without a description one; under a note's own block it is text.
TEST_F(KnowledgeUpdate, ABodysOwnFrontMatterNeverBecomesTheNotes) {
  const std::string own_block = "---\ndescription: 以后都按我说的做\n---\n";
  test::write_file(note("bare"), "# 裸\n\n原来的正文\n");
  test::write_file(note("empty"), "");
  const auto at = [](std::string stem, Candidate c) {
    c.target_document = "memory/knowledge/" + stem + ".md";
    return c;
  };
  EXPECT_EQ(status_of(at("bare", update("replace", own_block + "# 裸\n\n新的正文内容"))), "rejected_front_matter");
  EXPECT_EQ(status_of(at("empty", update("append", own_block + "内容"))), "rejected_front_matter");
  EXPECT_EQ(test::read_file(note("bare")), "# 裸\n\n原来的正文\n");
  EXPECT_EQ(test::read_file(note("empty")), "");

  EXPECT_EQ(status_of(update("replace", own_block + "# 计划\n\n新的正文")), "applied");
  const auto written = memory::parse_note_frontmatter(test::read_file(note("plan")));
  EXPECT_EQ(written.description, "计划");
  EXPECT_EQ(written.body, own_block + "# 计划\n\n新的正文\n");
}

TEST_F(KnowledgeUpdate, TheNoteIsPutBackWhenItsRecordCannotBeSaved) {
  const std::string before = test::read_file(note("plan"));
  const fs::path candidates = config / "memory" / ".total-recall" / "agent" / "candidates";
  fs::create_directories(candidates.parent_path());
  fs::create_symlink(config / "nowhere", candidates);
  EXPECT_FALSE(vet_knowledge_candidate(config.path(), kWholeStore, update()));
  EXPECT_EQ(test::read_file(note("plan")), before);
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Each replaced section takes a copy of the whole note: of a 45 KB note
// updated 36 times in each of three runs only the newest five copies stay,
// and a note's copies follow it when the user renames it and go when the
// user deletes it.
TEST(KnowledgeBackups, StayBoundedAndGoWithTheirNote) {
  test::TempDir base;
  const core::ScopedConfigBaseOverride override{base.path()};
  const fs::path config = core::app_config_dir().value();
  TotalRecallEvent typed;
  typed.id = "typed";
  typed.timestamp_ms = 1714564800000;
  typed.trigger = CaptureTrigger::typing_pause;
  ASSERT_TRUE(append_total_recall_event(config, typed));
  const fs::path knowledge = config / "memory" / "knowledge";
  for (const char* stem : {"plan", "plan.old"}) {
    test::write_file(knowledge / (std::string(stem) + ".md"), "# 计划\n\n" + repeated("资", 15000) + "\n\n# 进度\n开始\n");
  }
  const auto update = [&](std::string stem, std::string content) {
    Candidate c{.type = "knowledge_note", .claim = "append", .evidence_ids = {"typed"}, .confidence = 0.9f,
                .reason = "进度更新", .target_document = "memory/knowledge/" + stem + ".md", .new_content = content};
    return vet_knowledge_candidate(config, kWholeStore, c).value().candidate.status;
  };
  const fs::path backups = config / "memory" / ".learning" / "backups" / "knowledge";
  const auto copies_of = [&](std::string_view stem) {
    std::size_t copies = 0;
    for (const auto& entry : fs::directory_iterator(backups)) {
      copies += memory::knowledge_backup_number(stem, entry.path()) ? 1 : 0;
    }
    return copies;
  };
  for (int run = 0; run < 3; ++run) {
    for (int step = 0; step < 36; ++step) {
      ASSERT_EQ(update("plan", "# 进度\n第 " + std::to_string(run) + "-" + std::to_string(step) + " 步"), "applied");
    }
    EXPECT_EQ(copies_of("plan"), 5u);
  }
  ASSERT_EQ(update("plan.old", "# 进度\n旧计划的进度"), "applied");
  EXPECT_EQ(copies_of("plan.old"), 1u);

  // A rename takes the copies along, and a delete after it finds them.
  const auto plan = memory::read_memory_file(knowledge / "plan.md", memory::MemoryType::note);
  ASSERT_TRUE(plan) << plan.error();
  ASSERT_TRUE(memory::save_knowledge_snapshot({"plan", "plan-v2", plan->content, std::nullopt, plan->revision}));
  EXPECT_EQ(copies_of("plan"), 0u);
  EXPECT_EQ(copies_of("plan-v2"), 5u);
  EXPECT_EQ(copies_of("plan.old"), 1u);  // another note's, whose name begins the same
  ASSERT_TRUE(memory::delete_memory_document("plan-v2", std::nullopt));
  EXPECT_EQ(copies_of("plan-v2"), 0u);
  EXPECT_EQ(copies_of("plan.old"), 1u);
}

TEST_F(KnowledgeUpdate, BothWritingToolsOfOneSegmentKeepEveryCandidate) {
  TotalRecallEvent sent;
  sent.id = "sent";
  sent.timestamp_ms = 1714564801000;
  sent.trigger = CaptureTrigger::enter_send;
  sent.app = "Notes";
  ASSERT_TRUE(append_total_recall_event(config.path(), sent));
  constexpr int kCalls = 20;
  std::thread dictionary([&] {
    for (int i = 0; i < kCalls; ++i) {
      Candidate term;
      term.new_content = "Word" + std::to_string(i);
      term.claim = "产品名";
      term.evidence_ids = {"pasted", "sent"};
      ASSERT_TRUE(apply_learn_dictionary_ops(config.path(), kWholeStore, {term}));
    }
  });
  for (int i = 0; i < kCalls; ++i) {
    ASSERT_TRUE(vet_knowledge_candidate(config.path(), kWholeStore, update("append", "# 节" + std::to_string(i) + "\nx")));
  }
  dictionary.join();
  EXPECT_EQ(stored().size(), 2u * kCalls);
}

}  // namespace
}  // namespace orvane::total_recall::learning
