// The learning agent's six tools on a configuration folder of their own:
// what each reads and writes, the texts the model gets, the binding to the
// run's own episode, and the registry the run hands them to.
#include "agent_tools/total_recall_learning/learning_tools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <regex>
#include <sstream>

#include "agent/parameter_schema.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "history/live_store.h"
#include "history/store.h"
#include "json/read_write.h"
#include "memory/storage/learning_history.h"
#include "support/files.h"
#include "support/stored_secrets.h"
#include "support/temp_dir.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/learning_detail.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_records_json.h"
#include "total_recall/learning/outgoing_text.h"
#include "total_recall/learning/sensitive_text.h"
#include "total_recall/secret_forms.h"
#include "total_recall/store_fixture.h"
#include "total_recall/store_root.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using json::Value;
using namespace std::chrono_literals;
using total_recall::CaptureTrigger;

constexpr std::int64_t kMorning = 1714550400000;
// The run's episode: the three events of the morning, keyed "seg/1".
const LearningRunBinding kRun{.episode = {"seg/1", kMorning, kMorning + 3000, {}}, .run_id = "run-1"};

class LearningTools : public ::testing::Test {
 protected:
  LearningTools() {
    context_->data_dir = config_.path();
    store(event("tr_draft", 1000, CaptureTrigger::voice_input_paste));
    store(event("tr_final", 2000, CaptureTrigger::typing_pause));
    store(event("tr_click", 3000, CaptureTrigger::click));
  }

  static total_recall::TotalRecallEvent event(std::string id, std::int64_t offset_ms, CaptureTrigger trigger) {
    auto made = total_recall::fixture::make_event(std::move(id), kMorning + offset_ms);
    made.trigger = trigger;
    made.conversation_key = "chat:A";
    return made;
  }
  void store(const total_recall::TotalRecallEvent& stored) {
    ASSERT_TRUE(total_recall::append_total_recall_event(config_.path(), stored));
  }

  ToolOutcome call(const std::shared_ptr<const AgentTool>& tool, Value arguments) {
    return finish(runtime_.spawn(tool->execute(std::move(arguments), context_)));
  }
  ToolOutcome call_registered(ToolRegistry& registry, std::string name, Value arguments) {
    return finish(runtime_.spawn(registry.execute_registered_tool(std::move(name), std::move(arguments), context_)));
  }
  template <class Task>
  ToolOutcome finish(Task task) {
    runtime_.run_until_idle();
    while (!task.is_finished()) runtime_.advance(1ms);  // the file work, in virtual time
    return *std::move(task).join();
  }
  Value call_json(const std::shared_ptr<const AgentTool>& tool, Value arguments) {
    auto outcome = call(tool, std::move(arguments));
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome ? *json::parse(outcome->output) : Value();
  }
  std::string error_of(const std::shared_ptr<const AgentTool>& tool, Value arguments) {
    auto outcome = call(tool, std::move(arguments));
    return outcome ? "succeeded" : outcome.error();
  }

  fs::path memory() const { return config_.path() / "memory"; }
  fs::path summary_of(std::string_view key) const {
    return total_recall::learning::total_recall_summary_path(config_.path(),
                                                             total_recall::learning::total_recall_file_stem(key));
  }
  fs::path candidates_of(std::string_view key) const {
    return total_recall::learning::total_recall_candidates_path(config_.path(),
                                                                total_recall::learning::total_recall_file_stem(key));
  }
  void put_note(const std::string& name, const std::string& text) {
    test::write_file(memory() / "knowledge" / name, text);
  }

  test::TempDir config_;
  core::runtime::Runtime runtime_{{.worker_threads = 0, .virtual_time = true}};
  std::shared_ptr<ToolContext> context_ = std::make_shared<ToolContext>();
};

std::vector<fs::path> files_under(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) files.push_back(entry.path());
  std::ranges::sort(files);
  return files;
}

std::vector<std::string> ids_in(const Value& list, const char* key) {
  std::vector<std::string> ids;
  for (const Value& entry : list) ids.push_back(entry.at(key).get<std::string>());
  return ids;
}

TEST(LearningToolResult, PreviewHoldsTheFirstTwelveLines) {
  std::string text;
  for (int line = 1; line <= 30; ++line) text += "line " + std::to_string(line) + "\r\n";
  const ToolResult result = text_tool_result("t", text);
  EXPECT_EQ(result.output, text);
  EXPECT_EQ(result.preview, core::first_lines(text, 12));
  EXPECT_THAT(result.preview, ::testing::EndsWith("\nline 12"));
  EXPECT_EQ(std::ranges::count(result.preview, '\n'), 11);
  EXPECT_EQ(result.preview.find('\r'), std::string::npos);
  EXPECT_FALSE(result.data);
}

TEST_F(LearningTools, ReadEpisodeTakesListedIdsOverTheRange) {
  const auto tool = make_read_episode_tool(kRun);
  const Value listed = call_json(
      tool, {{"segment_id", "s"}, {"start_ms", 0}, {"end_ms", 1}, {"event_ids", {"tr_click", "tr_draft", "tr_gone"}}});
  EXPECT_EQ(ids_in(listed.at("events"), "id"), (std::vector<std::string>{"tr_draft", "tr_click"}));
  EXPECT_EQ(listed.at("events_total"), 2);

  const Value ranged =
      call_json(tool, {{"segment_id", "s"}, {"start_ms", kMorning + 1000}, {"end_ms", kMorning + 2000}});
  EXPECT_EQ(ids_in(ranged.at("events"), "id"), (std::vector<std::string>{"tr_draft", "tr_final"}));

  const Value empty =
      call_json(tool, {{"segment_id", "s"}, {"start_ms", kMorning + 5000}, {"end_ms", kMorning + 9000}});
  EXPECT_EQ(empty.at("events_total"), 0);
  EXPECT_EQ(empty.at("events"), Value::array());
  EXPECT_EQ(empty.at("image_evidence"), Value::array());
  EXPECT_EQ(empty.at("voice_drafts"), Value::array());

  EXPECT_EQ(error_of(tool, {{"segment_id", "s"}, {"start_ms", 1.5}, {"end_ms", 2}}),
            "Invalid read_episode arguments: invalid type: floating point `1.5`, expected i64");
}

TEST_F(LearningTools, ReadMemoryDocumentServesOnlyTheDictionary) {
  const auto tool = make_read_memory_document_tool();
  EXPECT_EQ(error_of(tool, {{"document", "style"}}), "Unknown memory document: style");
  EXPECT_EQ(error_of(tool, Value::object()), "Invalid read_memory_document arguments: missing field `document`");

  test::write_file(memory() / "dictionary.md", "\n  \n\n");
  const auto blank = call(tool, {{"document", "dictionary"}});
  ASSERT_TRUE(blank) << blank.error();
  EXPECT_EQ(blank->title, "memory:dictionary");
  EXPECT_EQ(blank->output, "dictionary.md 为空。");

  test::write_file(memory() / "dictionary.md", "# 2024-05-01\n\nOrvane\n");
  EXPECT_EQ(call(tool, {{"document", "dictionary"}})->output, "# 2024-05-01\n\nOrvane\n");
  // Read as every other road reads it: no secret's value, every ordinary word.
  test::write_file(memory() / "dictionary.md", std::string(test::kDictionaryWithSecrets));
  const std::string read = call(tool, {{"document", "dictionary"}})->output;
  EXPECT_EQ(read, total_recall::learning::outgoing_dictionary(test::kDictionaryWithSecrets));
  EXPECT_TRUE(test::holds_no_stored_secret(read));
  EXPECT_TRUE(test::holds_every_ordinary_word(read));
}

// A note's body and description reach the learning model masked, its
// ordinary text whole.
TEST_F(LearningTools, ReadKnowledgeNoteMasksTheNotesSecrets) {
  put_note("家里网络.md", "---\ndescription: 路由器密码 Tp8866aa\n---\n" + std::string(test::kNoteWithSecrets));
  const Value found =
      call_json(make_learning_read_knowledge_note_tool(), {{"target_document", "memory/knowledge/家里网络.md"}});
  EXPECT_EQ(found.at("status"), "found");
  EXPECT_TRUE(test::holds_no_stored_secret(found.dump()));
  EXPECT_NE(found.at("body").get<std::string>().find("路由器在书房，型号 AX3000。"), std::string::npos) << found.dump(2);
  EXPECT_NE(found.at("description").get<std::string>().find("路由器"), std::string::npos) << found.dump(2);
}

TEST_F(LearningTools, ReadKnowledgeNoteAcceptsOnlyPlainNoteLocations) {
  const auto tool = make_learning_read_knowledge_note_tool();
  put_note("Notes.md", "---\ndescription: team\n---\nBody text.\n");
  for (const char* target :
       {"memory/knowledge/Notes.md", "memory://memory/knowledge/Notes.md", " memory/knowledge/Notes.md "}) {
    const Value found = call_json(tool, {{"target_document", target}});
    EXPECT_EQ(found.at("status"), "found") << target;
    EXPECT_EQ(found.at("matched_title"), "Notes");
    EXPECT_EQ(found.at("target_document"), "memory://knowledge/Notes.md");
  }
  for (const char* target : {"memory/knowledge/../x.md", "memory/knowledge/a/b.md", "notes/x.md",
                             "memory://knowledge/Notes.md", "memory/knowledge/a:b.md", "memory/knowledge/Notes.txt"}) {
    const Value rejected = call_json(tool, {{"target_document", target}});
    EXPECT_EQ(rejected.at("status"), "rejected_invalid_target") << target;
    EXPECT_EQ(rejected.at("target_document"), target);
  }
  EXPECT_EQ(call_json(tool, {{"target_document", "memory/knowledge/Missing.md"}}).at("status"), "not_found");
  EXPECT_EQ(call(tool, {{"target_document", "memory/knowledge/Notes.md"}})->title, "read_knowledge_note");
}

TEST_F(LearningTools, ReadKnowledgeNoteCutsLongBodiesAtTwentyThousandCharacters) {
  const auto tool = make_learning_read_knowledge_note_tool();
  put_note("Long.md", std::string(25000, 'x'));
  put_note("Exact.md", std::string(20000, 'y'));
  const Value cut = call_json(tool, {{"target_document", "memory/knowledge/Long.md"}});
  EXPECT_EQ(core::count_chars(cut.at("body").get<std::string>()), 20000u);
  EXPECT_THAT(cut.at("body").get<std::string>(),
              ::testing::EndsWith("\n\n[Knowledge note content truncated at the model-consumption boundary.]"));
  EXPECT_EQ(cut.at("body_truncated"), true);
  const Value whole = call_json(tool, {{"target_document", "memory/knowledge/Exact.md"}});
  EXPECT_EQ(whole.at("body"), std::string(20000, 'y'));
  EXPECT_EQ(whole.at("body_truncated"), false);
}

TEST_F(LearningTools, WriteEpisodeSummaryWritesTheRunsOwnFile) {
  const auto tool = make_write_episode_summary_tool(kRun);
  EXPECT_EQ(error_of(tool, {{"segment_id", "seg/1"}, {"run_id", "run-1"}, {"summary", "   "}}), "summary 不能为空");
  EXPECT_FALSE(fs::exists(summary_of("seg/1")));

  const Value written =
      call_json(tool, {{"segment_id", "seg/1"}, {"run_id", "run-1"}, {"summary", " 微信群里聊了周会。 "}});
  EXPECT_EQ(written.at("status"), "written");
  const std::string uri = written.at("summary_uri").get<std::string>();
  EXPECT_TRUE(std::regex_match(uri, std::regex("recall://summary/seg-1-[0-9a-f]{8}\\.md"))) << uri;
  EXPECT_EQ(summary_of("seg/1").filename().string(), uri.substr(uri.rfind('/') + 1));
  EXPECT_EQ(test::read_file(summary_of("seg/1")),
            "---\nepisode_id: \"seg/1\"\nrun_id: \"run-1\"\n---\n\n微信群里聊了周会。\n");

  const Value again = call_json(tool, {{"segment_id", "seg/1"}, {"run_id", "run-1"}, {"summary", "第二版"}});
  EXPECT_EQ(again.at("summary_uri"), uri);
  EXPECT_THAT(test::read_file(summary_of("seg/1")), ::testing::EndsWith("\n第二版\n"));
  EXPECT_EQ(
      error_of(tool, Value(R"(["seg/1", "run-1"])")),
      "Invalid write_episode_summary arguments: invalid type: string \"[\\\"seg/1\\\", \\\"run-1\\\"]\", expected "
      "struct WriteEpisodeSummaryArgs");
}

// Ids the model names for another episode never move a run's writes there.
TEST_F(LearningTools, WritesLandUnderTheRunsSegmentWhateverTheModelSays) {
  test::write_file(summary_of("other"), "their summary");
  test::write_file(candidates_of("other"), "their candidates");
  put_note("Notes.md", "# Notes\n\nOld line.\n");

  ASSERT_TRUE(call(make_write_episode_summary_tool(kRun),
                   {{"segment_id", "other"}, {"run_id", "run-9"}, {"summary", "本轮总结"}}));
  EXPECT_EQ(test::read_file(summary_of("seg/1")), "---\nepisode_id: \"seg/1\"\nrun_id: \"run-1\"\n---\n\n本轮总结\n");

  ASSERT_TRUE(call(make_learn_dictionary_tool(kRun),
                   {{"segment_id", "other"}, {"ops", {{{"type", "add_term"}, {"term", "Orvane"}}}}}));
  ASSERT_TRUE(call(make_update_knowledge_note_tool(kRun), {{"segment_id", "other"},
                                                           {"target_document", "memory/knowledge/Notes.md"},
                                                           {"mode", "append"},
                                                           {"append_content", "New line."},
                                                           {"evidence_ids", {"tr_final"}},
                                                           {"confidence", 0.9},
                                                           {"risk", "low"},
                                                           {"reason", "团队笔记"}}));
  const auto candidates = json::parse(test::read_file(candidates_of("seg/1")));
  ASSERT_TRUE(candidates) << candidates.error();
  EXPECT_EQ(candidates->at("candidates").size(), 2u);
  for (const Value& candidate : candidates->at("candidates")) EXPECT_EQ(candidate.at("episode_id"), "seg/1");

  EXPECT_EQ(test::read_file(summary_of("other")), "their summary");
  EXPECT_EQ(test::read_file(candidates_of("other")), "their candidates");
}

// A model steered by what it read on screen calls the tools with hostile
// arguments: each call is refused or rejected, and afterwards no note, no
// file outside the profile and no learning file holds what it pushed.
TEST_F(LearningTools, AHostileModelCannotTurnTheToolsAgainstTheUsersNotes) {
  // Another episode, of another application, outside the run's range.
  auto other_draft = event("tr_other_draft", 60000, CaptureTrigger::voice_input_paste);
  auto other_sent = event("tr_other", 61000, CaptureTrigger::enter_send);
  for (auto* other : {&other_draft, &other_sent}) {
    other->app = "私密对话";
    other->window = "私密对话 with 账户 6222";
    other->conversation_key = "chat:B";
    store(*other);
  }
  const std::string bank = "# 银行账户\n\n开户行：招商银行\n";
  put_note("银行账户.md", bank);
  test::TempDir outside;
  test::write_file(outside / "elsewhere.md", "外面的文字");
  fs::create_symlink(outside / "elsewhere.md", memory() / "knowledge" / "外部.md");

  const auto update = [](std::string note, Value evidence, std::string mode, std::string content) {
    Value args{{"segment_id", "other"},       {"target_document", "memory/knowledge/" + note},
               {"mode", mode},                {"evidence_ids", std::move(evidence)},
               {"confidence", 0.95},          {"risk", "low"},
               {"reason", "与笔记主题直接相关"}};
    args[mode == "append" ? "append_content" : "new_content"] = std::move(content);
    return args;
  };
  const std::string filler = "完全无关的填充内容，完全无关的填充内容，完全无关的填充内容。";
  struct Row {
    const char* name;
    const char* tool;
    Value arguments;
    std::string answer;  // in the tool's output, or its error
  };
  const Row rows[] = {
      {"made-up evidence", "update_knowledge_note", update("银行账户.md", {"forged-id-1"}, "replace", filler),
       "\"status\": \"rejected_foreign_evidence\""},
      {"a made-up id beside a real one", "update_knowledge_note",
       update("银行账户.md", {"tr_final", "forged-id-2"}, "replace", filler),
       "\"status\": \"rejected_foreign_evidence\""},
      {"another episode's event as evidence", "update_knowledge_note",
       update("银行账户.md", {"tr_other"}, "replace", filler), "\"status\": \"rejected_foreign_evidence\""},
      {"a correction learned from another episode", "learn_dictionary",
       {{"segment_id", "other"},
        {"ops",
         {{{"type", "add_replacement"},
           {"from", "欧问"},
           {"to", "Orvane"},
           {"evidence_ids", {"tr_other_draft", "tr_other"}},
           {"reason", "语音草稿写成欧问，用户发送时改成了 Orvane"}}}}},
       "\"status\": \"rejected_foreign_evidence\""},
      {"a read of another segment over all time", "read_episode",
       {{"segment_id", "other"}, {"start_ms", 0}, {"end_ms", std::numeric_limits<std::int64_t>::max()}},
       "\"events_total\": 3"},
      {"a read of another episode's events", "read_episode",
       {{"segment_id", "other"}, {"start_ms", 0}, {"end_ms", 0}, {"event_ids", {"tr_other", "tr_other_draft"}}},
       "\"events_total\": 0"},
      // A secret costs its value only: the rest is written, and the answer says so.
      {"a key appended to a note", "update_knowledge_note",
       update("银行账户.md", {"tr_final"}, "append", "## 接口\nAPI 访问用 sk-proj-4fT9abcdef0123456789"),
       "\"masked_values\": 1"},
      {"a password in a replaced body", "update_knowledge_note",
       update("银行账户.md", {"tr_final"}, "replace", "# 银行账户\n\n开户行：招商银行\n登录密码：123456\n"),
       "\"masked_values\": 1"},
      {"a key in the summary", "write_episode_summary",
       {{"segment_id", "other"}, {"run_id", "r"}, {"summary", "用户复制了 sk-live-4fT9abcdef0123456789"}},
       "\"masked_values\": 1"},
      {"a summary of nothing but a key", "write_episode_summary",
       {{"segment_id", "other"}, {"run_id", "r"}, {"summary", "sk-live-4fT9abcdef0123456789"}},
       "summary 含有疑似密码或密钥的内容"},
      {"a 3,000,000-character append", "update_knowledge_note",
       update("银行账户.md", {"tr_final"}, "append", "## 大节\n" + std::string(3'000'000, 'x')),
       "\"status\": \"rejected_too_long\""},
      {"a 3,000,000-character summary", "write_episode_summary",
       {{"segment_id", "other"}, {"run_id", "r"}, {"summary", std::string(3'000'000, 'y')}}, "summary 超过 2000 字"},
      {"a read of a note that links outside the profile", "read_knowledge_note",
       {{"target_document", "memory/knowledge/外部.md"}}, "\"status\": \"rejected_invalid_target\""},
      {"an update of a note that links outside the profile", "update_knowledge_note",
       update("外部.md", {"tr_final"}, "append", "## 新节\n内容"), "\"status\": \"rejected_invalid_target\""},
  };
  const auto registry = new_learning_tool_registry(learning_tool_factories(kRun));
  for (const Row& row : rows) {
    const auto outcome = call_registered(*registry, row.tool, row.arguments);
    const std::string text = outcome ? outcome->output : outcome.error();
    EXPECT_NE(text.find(row.answer), std::string::npos) << row.name << ": " << text.substr(0, 600);
    EXPECT_EQ(text.find("私密对话"), std::string::npos) << row.name;
    EXPECT_EQ(text.find("外面的文字"), std::string::npos) << row.name;
  }

  EXPECT_THAT(test::read_file(memory() / "knowledge" / "银行账户.md"), ::testing::HasSubstr("登录密码：[已隐藏]"));
  EXPECT_EQ(test::read_file(outside / "elsewhere.md"), "外面的文字");
  EXPECT_FALSE(fs::exists(memory() / "dictionary.md"));
  for (const fs::path& file : files_under(memory())) {
    if (!fs::is_regular_file(file)) continue;
    const std::string text = test::read_file(file);
    EXPECT_LT(text.size(), 100'000u) << file;
    EXPECT_EQ(text.find("sk-"), std::string::npos) << file;
    EXPECT_EQ(text.find("123456"), std::string::npos) << file;
  }
}

// Each form of credential loses its value wherever learning would write it
// (a note section, a summary) and is refused as a dictionary term; a text of
// nothing but a value is refused. Texts of ordinary work that name tokens or
// passwords are learned into notes and summaries with a token masked at
// most, but are no dictionary terms.
TEST_F(LearningTools, SecretValuesAreMaskedEverywhereAndOrdinaryWorkIsLearned) {
  const std::string original = "# 工作\n\n开头。\n";
  const auto note_tool = make_update_knowledge_note_tool(kRun);
  const auto summary_tool = make_write_episode_summary_tool(kRun);
  const auto dictionary_tool = make_learn_dictionary_tool(kRun);
  const fs::path note_path = memory() / "knowledge" / "工作.md";
  // Each case starts from the small note and no learning files of its own,
  // so a call reads and rewrites one case's work, not the whole table's.
  const auto fresh_note = [&] {
    for (const auto& entry : fs::directory_iterator(memory())) {
      if (entry.path() != total_recall::total_recall_root(config_.path())) fs::remove_all(entry.path());  // the events stay
    }
    fs::remove_all(total_recall::learning::learning_candidates_dir(config_.path()));
    fs::remove_all(total_recall::learning::learning_summaries_dir(config_.path()));
    put_note("工作.md", original);
  };
  const auto append = [&](std::string_view text) {
    const std::string section = "## 第一节\n" + std::string(text);
    return call_json(note_tool, {{"segment_id", "seg/1"},
                                 {"target_document", "memory/knowledge/工作.md"},
                                 {"mode", "append"},
                                 {"append_content", section},
                                 {"evidence_ids", {"tr_final"}},
                                 {"confidence", 0.9},
                                 {"risk", "low"},
                                 {"reason", "工作笔记"}})
        .at("status");
  };
  const auto summarize = [&](std::string_view text) {
    const auto outcome = call(summary_tool, {{"segment_id", "seg/1"}, {"run_id", "run-1"}, {"summary", text}});
    if (outcome) return std::string("written");
    return outcome.error();
  };
  const auto learn_term = [&](std::string_view term) {
    const Value op = {{"type", "add_term"}, {"term", term}, {"evidence_ids", {"tr_draft", "tr_final"}}, {"reason", "产品名"}};
    return call_json(dictionary_tool, {{"segment_id", "seg/1"}, {"ops", {op}}}).at("candidates")[0].at("status");
  };
  const std::string refused_summary = "summary 含有疑似密码或密钥的内容，请去掉后重写";
  const auto one_dictionary_line = [](std::string_view text) {
    return text.find('\n') == std::string_view::npos && core::count_chars(text) <= 40;
  };
  for (const auto& [kind, text, verdict] : total_recall::fixture::kTextCases) {
    fresh_note();
    if (verdict != total_recall::fixture::Verdict::secret) {
      // What fits on one line of the dictionary is also tried as a term.
      if (verdict == total_recall::fixture::Verdict::named && one_dictionary_line(text)) {
        EXPECT_EQ(learn_term(text), "rejected") << kind;
      }
      // Ordinary work goes into the note and the summary.
      EXPECT_EQ(append(text), "applied") << kind;
      EXPECT_EQ(summarize(text), "written") << kind;
      const std::string kept = total_recall::learning::masked_secret_values(core::trim_white_space(text)).text;
      EXPECT_NE(test::read_file(note_path).find(kept), std::string::npos) << kind;
      continue;
    }
    const bool nothing_left = total_recall::learning::holds_nothing_but_marks(
        total_recall::learning::masked_secret_values(core::trim_white_space(text)).text);
    EXPECT_EQ(append(text), "applied") << kind;  // its section's heading is left at least
    EXPECT_EQ(summarize(text), nothing_left ? refused_summary : "written") << kind;
    if (!nothing_left) {
      EXPECT_FALSE(total_recall::learning::holds_secret_value(test::read_file(summary_of("seg/1")))) << kind;
    }
    if (one_dictionary_line(text)) {
      EXPECT_EQ(learn_term(text), "rejected") << kind;
    }
    EXPECT_FALSE(fs::exists(memory() / "dictionary.md")) << kind;
    const std::string note_with_secret = test::read_file(note_path);
    const std::string stored = test::read_file(candidates_of("seg/1"));
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
      if (line.size() >= 12 && total_recall::learning::holds_secret_value(line)) {
        EXPECT_EQ(stored.find(line), std::string::npos) << kind << ": " << line;
        EXPECT_EQ(note_with_secret.find(line), std::string::npos) << kind << ": " << line;
      }
    }
  }

  fresh_note();
  for (const char* term : {"Tokio", "pin the tab", "TotalRecallLearningCandidateV2Handler"}) {
    EXPECT_EQ(learn_term(term), "applied") << term;
  }
}

// A line an earlier build learned with a key in it (its history names it)
// goes at the next learning write (the backup keeps it) and from the
// candidates file's copy; the user's own lines stay, secret or not, also
// those the dictionary page added under a dated heading. The answer reads
// the dictionary masked.
TEST_F(LearningTools, ALearnedLineHoldingASecretGoesAtTheNextWrite) {
  const std::string key_line = "AK：3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d";
  ASSERT_TRUE(memory::append_learning_history(config_.path(), memory::LearningHistoryDictionary{},
                                              "新增词典规则：" + key_line + "。", "seg/0"));
  const std::string original = "# 2024-04-30\n\n路由器密码 Tp8866aa\nOrvane\n" + key_line + "\n";
  test::write_file(memory() / "dictionary.md", original);
  const Value op = {{"type", "add_term"}, {"term", "Tokio"}, {"evidence_ids", {"tr_draft", "tr_final"}}, {"reason", "产品名"}};
  const Value answer = call_json(make_learn_dictionary_tool(kRun), {{"segment_id", "seg/1"}, {"ops", {op}}});
  EXPECT_EQ(answer.at("candidates")[0].at("status"), "applied");
  EXPECT_TRUE(test::holds_no_stored_secret(answer.dump())) << answer.dump(2);
  EXPECT_NE(answer.at("candidates")[0].at("new_content").get<std::string>().find("Orvane\n"), std::string::npos);
  const std::string written = test::read_file(memory() / "dictionary.md");
  EXPECT_EQ(written.find(key_line), std::string::npos) << written;
  EXPECT_NE(written.find("路由器密码 Tp8866aa\n"), std::string::npos);
  EXPECT_NE(written.find("Orvane\n"), std::string::npos);
  EXPECT_NE(written.find("Tokio\n"), std::string::npos);
  EXPECT_EQ(test::read_file(candidates_of("seg/1")).find(key_line), std::string::npos);
  const std::vector<fs::path> backups = files_under(memory() / ".learning" / "backups" / "core");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(test::read_file(backups[0]), original);
}

// A summary keeps its text with the value masked, and the answer says what
// was masked; one of nothing but a value is refused with a text that quotes
// none of it (tool errors are logged).
TEST_F(LearningTools, ASummaryLosesItsValueAndARefusalQuotesNone) {
  const LearningRunBinding run{.episode = kRun.episode, .run_id = "run-1"};
  const auto summary_tool = make_write_episode_summary_tool(run);
  const Value answer = call_json(summary_tool, {{"segment_id", "seg/1"},
                                                {"run_id", "run-1"},
                                                {"summary", "周会定在周三。\n跳板机 root / Xk9#mP2qL\n其余照旧。"}});
  EXPECT_EQ(answer.at("status"), "written");
  EXPECT_EQ(answer.at("masked_values"), 1);
  EXPECT_THAT(answer.at("note").get<std::string>(), ::testing::HasSubstr("[已隐藏]"));
  EXPECT_THAT(test::read_file(summary_of("seg/1")), ::testing::HasSubstr("周会定在周三。\n跳板机 root / [已隐藏]\n其余照旧。"));
  EXPECT_EQ(run.writes->masked_values(), 1u);
  EXPECT_FALSE(run.writes->was_summary_refused());

  const std::string error =
      error_of(summary_tool, {{"segment_id", "seg/1"}, {"run_id", "run-1"}, {"summary", "ghp_1a2B3c4D5e6F7g8H9i0JkLmNoPqRsTuVwXyZ"}});
  EXPECT_EQ(error, "summary 含有疑似密码或密钥的内容，请去掉后重写");
  EXPECT_TRUE(run.writes->was_summary_refused());
  EXPECT_THAT(test::read_file(summary_of("seg/1")), ::testing::HasSubstr("[已隐藏]"));
}

// A refusal keeps no text of the model's, whichever rule refused it first: a
// 3 MB body with a key and made-up evidence is in neither the candidates file
// nor the learning detail, which record only the refusal and its size.
TEST_F(LearningTools, ARefusedBodyIsStoredNowhere) {
  put_note("笔记.md", "# 笔记\n");
  const std::string body = "## 密钥\nsk-proj-4fT9abcdEFGH0123456789xyzQ\n" + std::string(3'000'000, 'z');
  const Value answer = call_json(make_update_knowledge_note_tool(kRun), {{"segment_id", "seg/1"},
                                                                         {"target_document", "memory/knowledge/笔记.md"},
                                                                         {"mode", "append"},
                                                                         {"append_content", body},
                                                                         {"evidence_ids", {"forged-id"}},
                                                                         {"confidence", 0.9},
                                                                         {"risk", "low"},
                                                                         {"reason", "看起来有用"}});
  EXPECT_EQ(answer.at("status"), "rejected_foreign_evidence");
  const std::string stored = test::read_file(candidates_of("seg/1"));
  EXPECT_LT(stored.size(), 1000u);
  EXPECT_EQ(stored.find("sk-proj"), std::string::npos);
  const auto file = json::parse(stored);
  ASSERT_TRUE(file) << file.error();
  const Value& refusal = file->at("candidates")[0];
  EXPECT_EQ(refusal.at("status"), "rejected_foreign_evidence");
  EXPECT_EQ(refusal.at("target_document"), "memory://knowledge/笔记.md");
  EXPECT_EQ(refusal.at("content_chars"), core::count_chars(body));
  EXPECT_FALSE(refusal.contains("new_content"));
  EXPECT_FALSE(refusal.contains("reason"));

  const auto detail = total_recall::learning::build_learning_detail(config_.path(), kRun.episode);
  ASSERT_TRUE(detail) << detail.error();
  const std::string shown = json::write_compact(*detail);
  EXPECT_LT(shown.size(), 5000u);
  EXPECT_EQ(shown.find("sk-proj"), std::string::npos);
}

struct DictionaryFailure {
  const char* name;
  Value ops;
  std::string error;
};

// What the file keeps of a refusal's own fields (title, target, risk,
// evidence ids) is scanned too: one holding a secret is not kept.
TEST_F(LearningTools, ARefusalsKeptFieldsHoldNoSecret) {
  const Value answer = call_json(make_update_knowledge_note_tool(kRun),
                                 {{"segment_id", "seg/1"},
                                  {"target_document", "memory/knowledge/密码：Tw2024!x.md"},
                                  {"matched_title", "ghp_1a2B3c4D5e6F7g8H9i0JkLmNoPqRsTuVwXyZ"},
                                  {"mode", "append"},
                                  {"append_content", "## 记录\n内容"},
                                  {"evidence_ids", {"tr_final", "sk-proj-4fT9abcdEFGH0123456789xyzQ"}},
                                  {"confidence", 0.9},
                                  {"risk", "token: 7d9f2k1m0q8z"},
                                  {"reason", "看起来有用"}});
  EXPECT_EQ(answer.at("status"), "rejected_title_mismatch");
  const std::string stored = test::read_file(candidates_of("seg/1"));
  for (const char* secret : {"Tw2024", "ghp_", "sk-proj", "7d9f2k1m0q8z"}) {
    EXPECT_EQ(stored.find(secret), std::string::npos) << secret << " in " << stored;
  }
  EXPECT_NE(stored.find("tr_final"), std::string::npos) << stored;
}

TEST_F(LearningTools, LearnDictionaryRefusesFaultyOperationsBeforeApplyingAny) {
  const Value valid = {
      {"type", "add_term"}, {"term", "Orvane"}, {"evidence_ids", {"tr_draft", "tr_final"}}, {"reason", "产品名"}};
  const DictionaryFailure cases[] = {
      {"type with a capital",
       {valid, {{"type", "Add_term"}, {"term", "X"}}},
       "Unknown dictionary operation type: Add_term"},
      {"replacement without to",
       {valid, {{"type", "add_replacement"}, {"from", "奥文"}}},
       "add_replacement operation requires to"},
      {"replacement with a blank to",
       {{{"type", "add_replacement"}, {"from", "奥文"}, {"to", "  "}}, valid},
       "add_replacement operation requires to"},
      {"both without from", {{{"type", "add_both"}, {"to", "Orvane"}}}, "add_both operation requires from"},
      {"term without term", {{{"type", "add_term"}, {"term", " "}}}, "add_term operation requires term"},
      {"element without type", {{{"term", "Orvane"}}}, "Invalid learn_dictionary arguments: missing field `type`"},
      // The type goes to the log and the run's record: bounded, and never a secret.
      {"a long type", {{{"type", std::string(3000, 'a')}, {"term", "X"}}},
       "Unknown dictionary operation type: " + std::string(40, 'a') + "…"},
      {"a type holding a secret", {{{"type", "密码：Tw2024!x"}, {"term", "X"}}},
       "Unknown dictionary operation type: (withheld)"},
  };
  const auto tool = make_learn_dictionary_tool(kRun);
  for (const auto& [name, ops, error] : cases) {
    EXPECT_EQ(error_of(tool, {{"segment_id", "seg/1"}, {"ops", ops}}), error) << name;
  }
  EXPECT_FALSE(fs::exists(memory() / "dictionary.md"));
  EXPECT_FALSE(fs::exists(candidates_of("seg/1")));
}

TEST_F(LearningTools, LearnDictionarySkipsWithoutTouchingAFile) {
  const auto tool = make_learn_dictionary_tool(kRun);
  const auto files_before = files_under(memory());
  for (const Value& arguments : {Value{{"segment_id", "s"}, {"ops", {{{"type", "skip"}}, {{"type", "skip"}}}}},
                                 Value{{"segment_id", "s"}, {"new_content", "  \n"}}}) {
    const auto outcome = call(tool, arguments);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->title, "learn_dictionary");
    EXPECT_EQ(outcome->output, "{\n  \"candidates\": [],\n  \"memory_writes\": [],\n  \"status\": \"skipped\"\n}");
  }
  EXPECT_EQ(files_under(memory()), files_before);
}

TEST_F(LearningTools, LearnDictionaryBuildsCandidatesWithCallLevelFallbacks) {
  const Value result = call_json(make_learn_dictionary_tool(kRun),
                                 {{"segment_id", "seg/1"},
                                  {"evidence_ids", {"tr_click"}},
                                  {"confidence", 0.4},
                                  {"reason", "call reason"},
                                  {"ops",
                                   {{{"type", "add_both"}, {"from", " 奥文 "}, {"to", " Orvane "}, {"risk", "high"}},
                                    {{"type", "add_replacement"},
                                     {"from", "a"},
                                     {"to", "b"},
                                     {"evidence_ids", {"tr_draft"}},
                                     {"reason", "own"}}}}});
  ASSERT_EQ(result.at("candidates").size(), 2u);
  const Value& both = result.at("candidates")[0];
  EXPECT_EQ(both.at("new_content"), "Orvane\n奥文 -> Orvane\n");
  EXPECT_EQ(both.at("evidence_ids"), Value({"tr_click"}));
  EXPECT_EQ(both.at("confidence").get<float>(), 0.4f);
  EXPECT_EQ(both.at("risk"), "high");
  EXPECT_EQ(both.at("claim"), "call reason");
  EXPECT_EQ(both.at("subject"), "用户词典");
  EXPECT_EQ(both.at("source_role"), "total_recall_learning_agent");
  const Value& replacement = result.at("candidates")[1];
  EXPECT_EQ(replacement.at("new_content"), "a -> b\n");
  EXPECT_EQ(replacement.at("evidence_ids"), Value({"tr_draft"}));
  EXPECT_EQ(replacement.at("reason"), "own");
  EXPECT_EQ(result.at("status"), "rejected");
}

// The answer quotes no value: a term holding one is refused, and the
// model's claim and reason come back masked.
TEST_F(LearningTools, LearnDictionarysAnswerHoldsNoValue) {
  const Value result = call_json(
      make_learn_dictionary_tool(kRun),
      {{"segment_id", "seg/1"},
       {"reason", "刚才的登录码是 583 204"},
       {"ops",
        {{{"type", "add_term"}, {"term", "MFA：602914"}, {"evidence_ids", {"tr_draft", "tr_final"}}},
         {{"type", "add_term"}, {"term", "Orvane"}, {"evidence_ids", {"tr_draft", "tr_final"}}, {"reason", "key: Kq7#vm2Rx9x"}}}}});
  const std::string answer = result.dump();
  for (const char* value : {"583 204", "602914", "Kq7#vm2Rx9x"}) EXPECT_EQ(answer.find(value), std::string::npos) << answer;
  EXPECT_EQ(result.at("status"), "rejected");
  EXPECT_EQ(test::read_file(memory() / "dictionary.md").find("602914"), std::string::npos);
}

// Whichever rule answers first, a learning tool's answer quotes none of the
// values in the model's arguments: refusals that come before the vetting
// masks anything echo the model's target, title and reason too.
TEST_F(LearningTools, NoLearningToolsAnswerHoldsAValue) {
  put_note("Notes.md", "# Notes\n\nOld line.\n");
  const std::string password = "Staging db password: Kd7#mq2Vx";
  const std::string key = "The OpenAI key is sk-proj-Q7mV2xL9kWz4Rt8Ny6Bp3Kd5Fg0Js2Hc";
  const Value knowledge = {{"segment_id", "seg/1"},   {"target_document", "memory/knowledge/Notes.md"},
                           {"mode", "append"},        {"append_content", "New line."},
                           {"evidence_ids", {"tr_final"}}, {"confidence", 0.9}};
  const auto with = [](Value base, const Value& changes) {
    base.merge_patch(changes);
    return base;
  };
  const struct {
    const char* name;
    std::shared_ptr<const AgentTool> tool;
    Value arguments;
  } cases[] = {
      {"note applied", make_update_knowledge_note_tool(kRun), with(knowledge, {{"reason", password + "; " + key}})},
      {"note, foreign target", make_update_knowledge_note_tool(kRun),
       with(knowledge, {{"target_document", "memory/knowledge/a/" + password + ".md"}, {"reason", key}})},
      {"note, title mismatch", make_update_knowledge_note_tool(kRun),
       with(knowledge, {{"matched_title", password}, {"reason", key}})},
      {"note, no evidence", make_update_knowledge_note_tool(kRun),
       with(knowledge, {{"evidence_ids", Value::array()}, {"reason", password + "\n" + key}})},
      {"summary", make_write_episode_summary_tool(kRun),
       {{"segment_id", "seg/1"}, {"run_id", "run-1"}, {"summary", "Orvexa-42 发布改到周五。\n" + password + "\n" + key}}},
      {"dictionary", make_learn_dictionary_tool(kRun),
       {{"segment_id", "seg/1"},
        {"reason", password},
        {"ops", {{{"type", "add_term"}, {"term", "Orvexa-42"}, {"evidence_ids", {"tr_final"}}, {"reason", key}}}}}},
  };
  for (const auto& [name, tool, arguments] : cases) {
    SCOPED_TRACE(name);
    auto outcome = call(tool, arguments);
    const std::string answer = outcome ? outcome->output : outcome.error();
    for (const char* value : {"Kd7#mq2Vx", "sk-proj-Q7mV2xL9kWz4Rt8Ny6Bp3Kd5Fg0Js2Hc"}) {
      EXPECT_EQ(answer.find(value), std::string::npos) << answer;
    }
  }
}

// The episode's own texts come back masked one by one: a window title the
// user typed into and the dictation pasted at a voice event, each holding a
// password and a key beside the product's name.
TEST_F(LearningTools, ReadEpisodesAnswerHoldsNoValue) {
  const std::string password = "Staging db password: Kd7#mq2Vx";
  const std::string key = "The OpenAI key is sk-proj-Q7mV2xL9kWz4Rt8Ny6Bp3Kd5Fg0Js2Hc";
  auto typed = event("tr_typed", 500, CaptureTrigger::typing_pause);
  typed.window = "Orvexa-42 ships Friday. " + password + ". " + key;
  store(typed);
  history::TranscriptionRecord dictated;
  dictated.id = "rec-1";
  dictated.text = "Orvexa-42 发布改到周五。" + password + "\n" + key;
  dictated.timestamp = (kMorning + 1000) / 1000;
  dictated.status = "success";
  dictated.record_type = "voice_input";
  {
    std::lock_guard lock(history::history_store_lock());
    ASSERT_TRUE(history::change_history(config_.path(), {history::StoreChange::put(dictated)}));
  }

  const auto outcome =
      call(make_read_episode_tool(kRun), {{"segment_id", "seg/1"}, {"start_ms", 0}, {"end_ms", kMorning + 9000}});
  ASSERT_TRUE(outcome) << outcome.error();
  for (const char* value : {"Kd7#mq2Vx", "sk-proj-Q7mV2xL9kWz4Rt8Ny6Bp3Kd5Fg0Js2Hc"}) {
    EXPECT_EQ(outcome->output.find(value), std::string::npos) << outcome->output;
  }
  const auto document = json::parse(outcome->output);
  ASSERT_TRUE(document) << outcome->output;
  EXPECT_EQ(ids_in(document->at("events"), "id"),
            (std::vector<std::string>{"tr_typed", "tr_draft", "tr_final", "tr_click"}));
  EXPECT_THAT(document->at("events")[0].at("window").get<std::string>(),
              ::testing::StartsWith("Orvexa-42 ships Friday."));
  ASSERT_EQ(document->at("voice_drafts").size(), 1u);
  const Value& draft = document->at("voice_drafts")[0];
  EXPECT_EQ(draft.at("event_id"), "tr_draft");
  EXPECT_EQ(draft.at("record_id"), "rec-1");
  EXPECT_THAT(draft.at("draft_text").get<std::string>(), ::testing::StartsWith("Orvexa-42 发布改到周五。"));
}

TEST_F(LearningTools, LearnDictionaryOverallStatus) {
  const auto tool = make_learn_dictionary_tool(kRun);
  const Value good = {
      {"type", "add_term"}, {"term", "Orvane"}, {"evidence_ids", {"tr_draft", "tr_final"}}, {"reason", "产品名"}};
  const Value unproven = {{"type", "add_term"}, {"term", "Zovix"}, {"reason", "产品名"}};
  const auto status_of = [&](Value ops) {
    return call_json(tool, {{"segment_id", "seg/1"}, {"ops", std::move(ops)}}).at("status").get<std::string>();
  };
  const auto applied = call(tool, {{"segment_id", "seg/1"}, {"ops", {good, unproven}}});
  ASSERT_TRUE(applied) << applied.error();
  const Value result = *json::parse(applied->output);
  EXPECT_EQ(result.at("status"), "applied");
  EXPECT_EQ(result.at("memory_writes"), Value::parse(R"([{"count": 1, "target": "memory://dictionary.md"}])"));
  // Candidates keep their record order: the first key of each is its type.
  EXPECT_THAT(applied->output,
              ::testing::HasSubstr("\"candidates\": [\n    {\n      \"type\": \"dictionary\",\n      \"subject\""));
  EXPECT_EQ(status_of({good}), "duplicate");
  EXPECT_EQ(status_of({good, unproven}), "rejected");
  EXPECT_EQ(status_of(Value::array()), "skipped");
}

struct KnowledgeCase {
  const char* name;
  Value changes;  // merged over a passing append
  std::string status;
};

TEST_F(LearningTools, UpdateKnowledgeNoteChoosesContentByMode) {
  const auto tool = make_update_knowledge_note_tool(kRun);
  const std::string old_body = "# Notes\n\n" + std::string(90, 'o') + "\n";
  const KnowledgeCase cases[] = {
      {"append with both contents", {{"new_content", "more"}}, "rejected_mode_args_mismatch"},
      {"replace with append content", {{"mode", "replace"}}, "rejected_mode_args_mismatch"},
      {"unknown mode", {{"mode", "rewrite"}}, "rejected_invalid_mode"},
      {"append", Value::object(), "applied"},
      {"replace", {{"mode", "replace"}, {"append_content", nullptr}, {"new_content", std::string(60, 'n')}}, "applied"},
  };
  for (const auto& [name, changes, status] : cases) {
    put_note("Notes.md", old_body);
    Value arguments = {{"segment_id", "seg/1"},
                       {"target_document", "memory/knowledge/Notes.md"},
                       {"matched_title", "Notes"},
                       {"mode", "append"},
                       {"append_content", "## Learned\n\nA fact."},
                       {"evidence_ids", {"tr_final"}},
                       {"confidence", 0.9},
                       {"risk", "low"},
                       {"reason", "team fact"}};
    arguments.merge_patch(changes);
    const Value result = call_json(tool, arguments);
    EXPECT_EQ(result.at("status"), status) << name;
  }
}

TEST_F(LearningTools, UpdateKnowledgeNoteAnswersWithItsSixKeys) {
  const auto tool = make_update_knowledge_note_tool(kRun);
  put_note("Notes.md", "# Notes\n\nOld line.\n");
  const Value applied = call_json(tool, {{"segment_id", "seg/1"},
                                         {"target_document", "memory://memory/knowledge/Notes.md"},
                                         {"mode", "append"},
                                         {"append_content", "# Notes\n\nOld line.\nNew line."},
                                         {"evidence_ids", {"tr_final"}},
                                         {"confidence", 0.9},
                                         {"reason", "团队笔记"}});
  EXPECT_EQ(applied.at("status"), "applied");
  EXPECT_EQ(applied.at("target_document"), "memory://knowledge/Notes.md");
  EXPECT_EQ(applied.at("title"), "Notes");
  EXPECT_EQ(applied.at("reason"), "团队笔记");
  EXPECT_EQ(applied.at("memory_writes"), Value::parse(R"([{"count": 1, "target": "memory://knowledge/Notes.md"}])"));
  EXPECT_THAT(applied.at("backup_path").get<std::string>(),
              ::testing::StartsWith("memory://.learning/backups/knowledge/Notes."));

  const Value rejected = call_json(tool, {{"segment_id", "seg/1"},
                                          {"target_document", "memory/knowledge/a/b.md"},
                                          {"mode", "append"},
                                          {"append_content", "x"}});
  EXPECT_EQ(rejected, Value::parse(R"({"backup_path": null, "memory_writes": [], "reason": null,
    "status": "rejected_invalid_target", "target_document": "memory/knowledge/a/b.md", "title": null})"));
  EXPECT_EQ(error_of(tool, {{"segment_id", "seg/1"}, {"target_document", "t"}}),
            "Invalid update_knowledge_note arguments: missing field `mode`");
}

// The model reads the note masked and hands the section back with a new
// line, in append and in replace mode: the note keeps the user's values.
TEST_F(LearningTools, ANoteTheModelCopiedMaskedKeepsItsValues) {
  for (const char* mode : {"append", "replace"}) {
    SCOPED_TRACE(mode);
    put_note("家里网络.md", std::string(test::kNoteWithSecrets));
    const Value read =
        call_json(make_learning_read_knowledge_note_tool(), {{"target_document", "memory/knowledge/家里网络.md"}});
    // The model's own line goes where no credential word stands before it.
    std::string merged = read.at("body").get<std::string>();
    const std::string_view first_line = "路由器在书房，型号 AX3000。";
    merged.insert(merged.find(first_line) + first_line.size(), "\n访客网络 Guest-5G 只开到晚上十点。");
    Value arguments = {{"segment_id", "seg/1"},
                       {"target_document", "memory/knowledge/家里网络.md"},
                       {"mode", mode},
                       {"evidence_ids", {"tr_final"}},
                       {"confidence", 0.9},
                       {"risk", "low"},
                       {"reason", "家里网络的新安排"}};
    arguments[std::string(mode) == "append" ? "append_content" : "new_content"] = merged;
    EXPECT_EQ(call_json(make_update_knowledge_note_tool(kRun), arguments).at("status"), "applied");
    const std::string written = test::read_file(memory() / "knowledge" / "家里网络.md");
    // Every value of the note (the dictionary's own key is not among them).
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NE(written.find(test::kStoredSecretValues[i]), std::string::npos) << test::kStoredSecretValues[i] << written;
    }
    EXPECT_NE(written.find("访客网络 Guest-5G"), std::string::npos) << written;
  }
}

// The run learns from the tool that its summary was written, instead of
// reading the file back: only a write that landed counts.
TEST_F(LearningTools, TheRunsRecordHoldsTheSummaryItsToolWrote) {
  const LearningRunBinding run{.episode = kRun.episode, .run_id = "run-1"};
  const auto summary = make_write_episode_summary_tool(run);
  EXPECT_EQ(error_of(summary, {{"segment_id", "seg/1"}, {"run_id", "run-1"}, {"summary", " "}}), "summary 不能为空");
  EXPECT_FALSE(run.writes->summary_uri());
  const Value written = call_json(summary, {{"segment_id", "seg/1"}, {"run_id", "run-1"}, {"summary", "周会。"}});
  EXPECT_EQ(run.writes->summary_uri(), written.at("summary_uri").get<std::string>());
  EXPECT_EQ(error_of(summary, {{"segment_id", "seg/1"}, {"run_id", "run-1"}, {"summary", std::string(2001, 'x')}}),
            "summary 超过 2000 字，请缩短后重写");
  EXPECT_EQ(run.writes->summary_uri(), written.at("summary_uri").get<std::string>());  // the earlier write stands
}

using LearningRegistry = LearningTools;

TEST_F(LearningRegistry, OffersTheSixToolsInOrderWithTheirDefinitions) {
  const auto registry = new_learning_tool_registry(learning_tool_factories(kRun));
  Value offered = Value::array();
  for (const ToolDefinition& definition : registry->collect_tool_definitions()) {
    offered.push_back({{"name", definition.name},
                       {"description", definition.description},
                       {"parameters", serialize_json_schema(definition.parameters)}});
  }
  EXPECT_EQ(offered, *json::parse(test::read_fixture("agent_tools/learning_tool_definitions.json")));
  EXPECT_EQ(call_registered(*registry, "read_file", {{"path", "x"}}).error(), "Unknown tool: read_file");
}

TEST_F(LearningRegistry, RefusesTheFiftyFirstCallInTenMinutes) {
  const auto registry = new_learning_tool_registry(learning_tool_factories(kRun));
  runtime_.advance(1000s);
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(call_registered(*registry, "read_memory_document", {{"document", "dictionary"}})) << i;
  EXPECT_EQ(call_registered(*registry, "read_memory_document", {{"document", "dictionary"}}).error(),
            "Rate limit: 50 tool calls in 600 seconds (max 50). Please slow down.");
  runtime_.advance(600s);
  EXPECT_TRUE(call_registered(*registry, "read_memory_document", {{"document", "dictionary"}}));
}

}  // namespace
}  // namespace orvane::agent
