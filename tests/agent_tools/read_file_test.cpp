// read_file through the registry on a temporary data folder and home: the
// argument rules, the host lock, the chat guards, memory revisions and the
// knowledge-note notice, skill files and built-in skill documents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "agent/destructive_approval.h"
#include "agent_tools/read_file.h"
#include "agent_tools/tool_registry.h"
#include "core/digest.h"
#include "core/runtime/runtime.h"
#include "log/log.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using json::Value;
using State = RecordedReadRevision::State;

class ReadFile : public ::testing::Test {
 protected:
  ReadFile() {
    ::setenv("HOME", home_.string().c_str(), 1);
    fs::create_directories(data_ / "memory" / "knowledge");
    fs::create_directories(home_);
    std::ofstream(data_ / "memory" / "knowledge" / "trip.md") << "line one\nline two\n";
    std::ofstream(data_ / "memory" / "style.md") << "Be brief.\n";
    std::ofstream(data_ / "transcriptions.json") << "{}";
    std::ofstream(home_ / "report.txt") << "quarterly numbers\n";
    skill_.name = "mine";
    skill_.scope = skills::SkillScope::voice_assistant;
    skill_.source = skills::SkillSource::user;
    skill_.enabled = true;
    registry_.set_log_enabled(false);
    registry_.register_agent_tool(make_read_file_tool(
        {.virtual_resources = [](AgentPathTarget, ReadWindow, std::shared_ptr<ToolContext>) -> ToolExecution {
           co_return ToolResult{.title = "virtual", .output = "virtual"};
         },
         .list_skills = [this] { return std::vector<skills::SkillEntry>{skill_}; },
         .read_transcription_store = [](const fs::path&) -> Result<std::optional<std::string>> {
           return std::optional<std::string>("{\"records\": [\"journaled\"]}");
         }}));
  }
  ~ReadFile() override {
    if (saved_home_) ::setenv("HOME", saved_home_->c_str(), 1);
  }
  std::shared_ptr<ToolContext> voice_run(std::string command) {
    auto context = std::make_shared<ToolContext>();
    context->data_dir = data_;
    context->host_access_locked = true;
    context->user_command = std::move(command);
    return context;
  }
  std::shared_ptr<ToolContext> chat_run() {
    auto context = std::make_shared<ToolContext>();
    context->data_dir = data_;
    install_destructive_approval_store(context->approval_store);  // what marks a chat run
    return context;
  }
  ToolOutcome read(Value arguments, const std::shared_ptr<ToolContext>& context) {
    auto task = runtime_.spawn(registry_.execute_registered_tool("read_file", std::move(arguments), context));
    runtime_.run_until_idle();
    return *std::move(task).join();
  }
  std::optional<std::string> saved_home_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  test::TempDir dir_;
  fs::path data_ = dir_ / "Orvane";
  fs::path home_ = dir_ / "home";
  skills::SkillEntry skill_;
  core::runtime::Runtime runtime_{{.worker_threads = 0}};
  ToolRegistry registry_;
};

// The screen is outside content; the app's own resources are not, and a
// page is judged by its reader where its answer came from (web_page_resource_test).
TEST_F(ReadFile, TheScreenMarksTheRun) {
  const std::pair<const char*, bool> cases[] = {
      {"screenshot", true},
      {"https://203.0.113.7/page", false},
      {"config", false},
  };
  for (const auto& [path, marks] : cases) {
    const auto run = voice_run("看看屏幕");
    ASSERT_TRUE(read({{"path", path}}, run)) << path;
    EXPECT_EQ(run->outside_content->marked(), marks) << path;
  }
}

TEST_F(ReadFile, ArgumentRules) {
  const auto chat = chat_run();
  EXPECT_EQ(read({{"path", 3}}, chat).error(), "Missing required parameter: path");
  EXPECT_EQ(read(Value::object(), chat).error(), "Missing required parameter: path");
  EXPECT_EQ((*read({{"path", "~/report.txt"}}, chat)->data)["limit"], nullptr);
  EXPECT_EQ((*read({{"path", "~/report.txt"}, {"offset", nullptr}}, chat)->data)["limit"], 2000);
  const auto odd = read({{"path", "~/report.txt"}, {"offset", -3}, {"limit", 2.5}}, chat);
  EXPECT_EQ((*odd->data)["offset"], 0);
  EXPECT_EQ((*odd->data)["limit"], 2000);
  EXPECT_EQ(read({{"path", "notification"}}, chat).error(), "Unknown path: notification is write-only");
  EXPECT_EQ(read({{"path", "config"}}, chat)->output, "virtual");
}

TEST_F(ReadFile, VoiceRunGuards) {
  log::Capture capture;
  const auto quiet = voice_run("今天天气怎么样");
  EXPECT_THAT(read({{"path", (home_ / "report.txt").string()}}, quiet).error(),
              ::testing::StartsWith("Host file access is locked for this run"));
  EXPECT_TRUE(read({{"path", "memory/knowledge/trip.md"}}, quiet));
  EXPECT_THAT(read({{"path", "memory/style.md"}}, quiet).error(),
              ::testing::StartsWith("memory/dictionary.md and memory/style.md are already fully inlined"));
  EXPECT_THAT(read({{"path", "memory/./style.md"}}, quiet).error(), ::testing::StartsWith("memory/dictionary.md and"));
  EXPECT_THAT(capture.messages(), ::testing::Contains("[Agent] read_file blocked re-read of inlined core slot: memory/style.md"));
  EXPECT_THAT(read({{"path", (data_ / "transcriptions.json").string()}}, quiet).error(),
              ::testing::StartsWith("Host file access is locked"));
  const auto named = voice_run("读一下那个文件");
  EXPECT_EQ(read({{"path", "~/report.txt"}}, named)->output, "quarterly numbers\n");
  // The store's current records, not the file's older bytes.
  EXPECT_EQ(read({{"path", (data_ / "transcriptions.json").string()}}, named)->output, "{\"records\": [\"journaled\"]}");
}

TEST_F(ReadFile, ChatGuardsAndSkills) {
  const auto chat = chat_run();
  EXPECT_THAT(read({{"path", (data_ / "transcriptions.json").string()}}, chat).error(),
              ::testing::StartsWith("Direct read_file access to transcriptions.json is blocked."));
  EXPECT_EQ(read({{"path", "memory/style.md"}}, chat)->output, "Be brief.\n");

  const std::string refusal =
      "此技能当前不能在聊天助理中使用：它可能未开启、不兼容聊天场景，或该路径不在当前可用技能目录中。不要猜测其他技能路径；请忽略该技能继续，或请用户先开启兼容技能。";
  EXPECT_EQ(refusal.size(), 237u);
  EXPECT_EQ(read({{"path", "builtin://zov"}}, chat).error(), refusal);
  EXPECT_EQ(read({{"path", "skills/voice_assistant/other/SKILL.md"}}, chat).error(), refusal);
  // The flag is set before the read, even when SKILL.md is missing.
  EXPECT_EQ(read({{"path", "skills/voice_assistant/mine/SKILL.md"}}, chat).error(),
            "File not found: skills/voice_assistant/mine/SKILL.md");
  EXPECT_TRUE(chat->enabled_skill_loaded->load());

  const auto voice = voice_run("");
  const auto builtin = read({{"path", "builtin://打开网站"}}, voice);
  ASSERT_TRUE(builtin) << builtin.error();
  EXPECT_THAT(builtin->output, ::testing::StartsWith("---\nname: 打开网站\ndescription: "));
  EXPECT_EQ(read({{"path", "builtin://轻度整理"}}, voice).error(), "Built-in skill not found: 轻度整理");
}

TEST_F(ReadFile, MemoryRevisionsAndTheNoteNotice) {
  const auto chat = chat_run();
  const auto whole = read({{"path", "memory/knowledge/trip.md"}}, chat);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->output, "line one\nline two\n\n\n[系统提示] 本笔记中留空的字段表示用户未录入该信息：视为缺失，不得推断或编造。");
  const fs::path note = data_ / "memory" / "knowledge" / "trip.md";
  EXPECT_EQ(chat->memory_read_revisions->check(note),
            (RecordedReadRevision{State::complete, core::sha256_hex("line one\nline two\n")}));

  const auto fresh = chat_run();
  const auto partial = read({{"path", "memory/knowledge/trip.md"}, {"limit", 1}}, fresh);
  EXPECT_THAT(partial->output, ::testing::EndsWith("不得推断或编造。"));
  EXPECT_EQ(fresh->memory_read_revisions->check(note).state, State::incomplete);
  EXPECT_EQ(read({{"path", "memory/style.md"}}, fresh)->output, "Be brief.\n");  // no notice on a core slot
  EXPECT_EQ(fresh->memory_read_revisions->check(data_ / "memory" / "style.md").revision.size(), 64u);
  EXPECT_EQ(read({{"path", "memory/knowledge/none.md"}}, fresh).error(), "File not found: memory/knowledge/none.md");
  EXPECT_EQ(fresh->memory_read_revisions->check(data_ / "memory" / "knowledge" / "none.md").state, State::not_recorded);
}

}  // namespace
}  // namespace orvane::agent
