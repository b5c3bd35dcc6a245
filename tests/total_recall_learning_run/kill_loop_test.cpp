// Real crashes in the middle of learning: a helper process learns three
// episodes over and over against a scripted model service on 127.0.0.1 (each
// run adds a dictionary term and a note section) and is killed with SIGKILL
// at random points, forty times or more, each time started again on
// the same profile. Afterwards every term in dictionary.md and every section
// of the note is named by a candidate or a history line, so the user can see
// and undo each write learning made, and once the start-up passes ran no
// staged copy is left anywhere in the profile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "learning_run_fixture.h"
#include "memory/storage/learning_history.h"
#include "memory/storage/memory_file_write.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/dictionary_rules.h"
#include "total_recall/learning/learning_intents.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/startup_recovery.h"
#include "total_recall/store_root.h"

namespace orvane::total_recall::learning_run {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json::Value;
using test_fixture::Call;
using test_fixture::chat_reply;

constexpr int kKills = 40;
const std::vector<std::string> kEpisodes = {"项目群", "周报", "客户"};
constexpr std::string_view kNoteHeading = "# 笔记";

std::vector<std::string> split_on(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(separator, at);
    parts.emplace_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + separator.size();
  }
}

struct LearningKillLoop : test_fixture::LearningRunFixture {
  LearningKillLoop() {
    // The fixture's own two events; then two of each episode, told apart by their window.
    for (std::size_t e = 0; e < kEpisodes.size(); ++e) {
      const std::int64_t at = test_fixture::kPasteMs + 100000 * static_cast<std::int64_t>(e + 1);
      for (const auto& [offset, trigger] : {std::pair{0, CaptureTrigger::voice_input_paste},
                                           std::pair{1000, CaptureTrigger::enter_send}}) {
        TotalRecallEvent event;
        event.id = "tr_" + std::to_string(at + offset) + "_0000000" + std::to_string(e);
        event.timestamp_ms = at + offset;
        event.trigger = trigger;
        event.app = "WeChat";
        event.window = kEpisodes[e];
        event.conversation_key = "chat:" + kEpisodes[e];
        event.screenshot_path = "memory/.total-recall/assets/2024-05-01/" + event.id + ".jpg";
        event.capture_role = "voice_output";
        event.frame_hash = static_cast<std::uint64_t>(at + offset);
        test::write_file(config / event.screenshot_path, "frame");
        EXPECT_TRUE(append_total_recall_event(config.path(), event));
        episode_ids[kEpisodes[e]].push_back(event.id);
      }
    }
    test::write_file(note(), std::string(kNoteHeading) + "\n\n开头\n");
    // Every first request of a run gets a summary, a new term and a new
    // section of its episode; the request after the tool results ends it.
    model.set_gate([this](const test::RecordedRequest& request) -> std::optional<test::HttpReply> {
      ++requests_seen;
      if (request.body.find("tool_call_id") != std::string::npos) return test::HttpReply::json(chat_reply("学习完成"));
      for (const auto& [episode, events] : episode_ids) {
        if (request.body.find(events[0]) == std::string::npos) continue;
        const int n = ++served;
        const std::string term = "Kterm" + std::to_string(n);
        return test::HttpReply::json(chat_reply(
            std::nullopt,
            {{"c1", "write_episode_summary", {{"segment_id", episode}, {"run_id", "r"}, {"summary", "第" + term + "轮"}}},
             {"c2", "learn_dictionary",
              {{"segment_id", episode},
               {"ops", {{{"type", "add_term"}, {"term", term}, {"evidence_ids", events}, {"reason", "产品名 " + term}}}}}},
             {"c3", "update_knowledge_note",
              {{"segment_id", episode},
               {"target_document", "memory/knowledge/笔记.md"},
               {"mode", "append"},
               {"append_content", "## 节" + std::to_string(n) + "\n内容" + std::to_string(n)},
               {"evidence_ids", {events[1]}},
               {"confidence", 0.9},
               {"risk", "low"},
               {"reason", "笔记的新内容"}}}}));
      }
      return std::nullopt;
    });
  }

  fs::path note() const { return config / "memory" / "knowledge" / "笔记.md"; }

  // Started on the profile, killed `ms` after its `requests`-th request to the
  // model: the kill point counts the work done, since timed from the start (or
  // from the first request alone) a slow machine's kills fell before the runs
  // wrote anything. A run's second request comes after its tool calls wrote.
  void run_and_kill(int requests, std::chrono::milliseconds ms) {
    const int seen = requests_seen.load();
    const pid_t child = ::fork();
    if (child == 0) {
      std::vector<std::string> args = {ORVANE_LEARNING_KILL_HELPER, config.path().string(), model.url("/v1")};
      args.insert(args.end(), kEpisodes.begin(), kEpisodes.end());
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (requests_seen.load() < seen + requests && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(requests_seen.load(), seen + requests) << "the run sent too few requests within a minute";
    std::this_thread::sleep_for(ms);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the helper ended by itself: " << status;
  }

  // Every term and section named by the candidates files and the history.
  std::set<std::string> named_terms, named_sections;
  void collect_names() {
    for (const auto& entry : fs::directory_iterator(learning::learning_candidates_dir(config.path()))) {
      if (entry.path().extension() != ".json") continue;  // a temporary file a kill left
      const auto candidates = learning::load_learning_candidates(entry.path());
      ASSERT_TRUE(candidates) << candidates.error();
      for (const auto& candidate : *candidates) {
        if (candidate.normalized_value) {
          for (const std::string& term : split_on(*candidate.normalized_value, "、")) named_terms.insert(term);
        }
        if (candidate.section_title) named_sections.insert(*candidate.section_title);
      }
    }
    for (const auto& record :
         memory::read_learning_history(config.path(), memory::LearningHistoryDictionary{}).value()) {
      std::string listed = record.summary;
      if (listed.starts_with("新增词典规则：")) listed.erase(0, std::string("新增词典规则：").size());
      if (listed.ends_with("。")) listed.resize(listed.size() - std::string("。").size());
      for (const std::string& term : split_on(listed, "、")) named_terms.insert(term);
    }
  }

  std::map<std::string, std::vector<std::string>> episode_ids;
  std::atomic<int> served = 0;
  std::atomic<int> requests_seen = 0;
};

TEST_F(LearningKillLoop, EveryWriteLearningMadeIsNamedAfterFortyKills) {
  std::mt19937 random(20261228);
  std::uniform_int_distribution<int> after_requests(1, 3);
  std::uniform_int_distribution<int> after_ms(0, 120);
  // Most kills come after a run's writes, so the runs learn enough terms and
  // sections to tell; should they not, it goes on, up to three times as many kills.
  const auto learned_enough = [&] {
    const auto count = [](const fs::path& file, std::string_view mark) {
      const std::string text = fs::exists(file) ? test::read_file(file) : std::string();
      std::size_t found = text.starts_with(mark.substr(1)) ? 1 : 0;
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++found;
      return found;
    };
    const fs::path dictionary = config / "memory" / "dictionary.md";
    const std::size_t terms =
        fs::exists(dictionary)
            ? learning::parse_dictionary_entries(test::read_file(dictionary), /*strict=*/false).value().size()
            : 0;
    return count(note(), "\n## ") > 10 && terms > 10;
  };
  for (int kill = 0; kill < kKills || (kill < 3 * kKills && !learned_enough()); ++kill) {
    const int requests = after_requests(random);
    run_and_kill(requests, std::chrono::milliseconds(after_ms(random)));
  }
  // The next start on the profile, with the start-up passes the application runs.
  const auto settled = learning::settle_learning_write_intents(config.path());
  ASSERT_TRUE(settled) << settled.error();
  remove_stale_store_temp_files(total_recall_root(config.path()));
  memory::remove_stale_memory_temp_files(config.path());
  ASSERT_TRUE(learning::recover_interrupted_learning_runs(config.path()));
  EXPECT_FALSE(fs::exists(learning::learning_intents_dir(config.path())) &&
               !fs::is_empty(learning::learning_intents_dir(config.path())));
  // No staged copy stays anywhere in the profile: dictionary and note copies,
  // backups, candidates, run records, day files.
  for (const auto& entry : fs::recursive_directory_iterator(config.path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }

  collect_names();
  const std::string dictionary = test::read_file(config / "memory" / "dictionary.md");
  const auto rules = learning::parse_dictionary_entries(dictionary, /*strict=*/false).value();
  ASSERT_GT(rules.size(), 10u) << "the runs learned too little to tell";
  std::size_t unnamed_terms = 0;
  for (const auto& dated : rules) {
    const std::string term = learning::dictionary_rule_display(dated.rule);
    if (!named_terms.contains(term)) ++unnamed_terms, ADD_FAILURE() << "no record names the term " << term;
  }
  std::size_t sections = 0;
  std::istringstream lines(test::read_file(note()));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("## ")) continue;
    ++sections;
    const std::string title = line.substr(3);
    if (!named_sections.contains(title)) ADD_FAILURE() << "no record names the section " << title;
  }
  EXPECT_GT(sections, 10u);
  EXPECT_EQ(unnamed_terms, 0u);
}

}  // namespace
}  // namespace orvane::total_recall::learning_run
