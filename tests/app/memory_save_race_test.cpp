// The user's saves from the memory pages racing a learning run's writes and
// an agent's edits of the same note and the same dictionary, each through the
// command or tool that really makes them. Every writer keeps what was there,
// so whatever one of them was told landed must be in the file at the end;
// the rest were told of the conflict, in their own words.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "agent_tools/edit_file.h"
#include "agent_tools/total_recall_learning/learning_tools.h"
#include "app/startup/memory_startup.h"
#include "app_fixture.h"
#include "core/config_dir.h"
#include "core/events.h"
#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "state/app_state.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/store_fixture.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Enough saves for the other writers to meet them at every point of theirs; each
// learning write masks the whole note, so more saves cost the square of their number.
constexpr int kUserSaves = 200;
constexpr std::string_view kConflict = "MEMORY_REVISION_CONFLICT";
constexpr std::string_view kAgentConflict =
    "The memory file changed while this edit was being applied. Read the latest content and reapply the focused "
    "change; do not overwrite the external edit.";
constexpr std::string_view kReadMetARename = "Failed to read file: path identity changed during open (possible TOCTOU)";
constexpr std::string_view kAnchor = "AGENT-ANCHOR";

// What one writer was told: the marks it was told were saved, how often it
// was told of a conflict, and any other failure (there must be none).
struct Told {
  std::vector<std::string> saved;
  std::vector<std::string> failures;
  int conflicts = 0;
};

struct MemorySaveRace : ::testing::Test {
  MemorySaveRace() {
    app.states.memory.manage(std::make_shared<MemoryServices>());
    app.states.state.manage(state::new_app_state());
    // A voice draft and its final text, in one conversation: evidence learning accepts.
    for (auto [id, offset, trigger] : {std::tuple{"tr_draft", 1000, total_recall::CaptureTrigger::voice_input_paste},
                                       std::tuple{"tr_final", 2000, total_recall::CaptureTrigger::typing_pause}}) {
      auto event = total_recall::fixture::make_event(id, total_recall::fixture::kMay1Noon + offset);
      event.trigger = trigger;
      event.conversation_key = "chat:A";
      EXPECT_TRUE(total_recall::append_total_recall_event(config(), event));
    }
  }

  fs::path config() const { return base / "Orvane"; }
  // The learning run's episode: the time the two events fall in.
  static total_recall::learning::ReadEpisodeArgs episode(std::string segment) {
    return {std::move(segment), total_recall::fixture::kMay1Noon, total_recall::fixture::kMay1Noon + 3000, {}};
  }

  // A writer of its own thread and runtime: its k-th write once the user has
  // made k * `every` saves, so it runs beside the user's next save (learning
  // writes now and then, not in a tight loop), until the user is done. A
  // write that met a conflict is made again, as its caller would. It sleeps
  // until that save (a writer spinning for it took the processors of a
  // two-processor machine from the writes it waits for).
  template <class Write>
  std::thread writer(Told& told, int every, Write write) {
    return std::thread([this, &told, every, write] {
      core::runtime::Runtime runtime{{.worker_threads = 1}};
      for (int k = 0; !user_done.load(); ++k) {
        {
          std::unique_lock lock(progress_mutex);
          progress.wait(lock, [&] { return user_saves.load() >= k * every || user_done.load(); });
        }
        ++busy_writers;
        for (int before = -1; !user_done.load() && before != told.conflicts;) {
          before = told.conflicts;
          write(runtime, k, told);
        }
        --busy_writers;
      }
    });
  }
  agent::ToolOutcome run_tool(core::runtime::Runtime& runtime, const std::shared_ptr<const agent::AgentTool>& tool,
                              json arguments) {
    auto context = std::make_shared<agent::ToolContext>();
    context->data_dir = config();
    context->events = &tool_events;
    return *runtime.spawn(tool->execute(std::move(arguments), context)).join();
  }
  // The agent's focused edit: one more line under the anchor.
  void agent_edit(core::runtime::Runtime& runtime, const std::string& path, int k, Told& told) {
    const std::string mark = "agent-" + std::to_string(k);
    auto outcome = run_tool(runtime, edit_tool, {{"path", path},
                                                 {"old_text", std::string(kAnchor)},
                                                 {"new_text", std::string(kAnchor) + "\n" + mark}});
    // A read that met another writer's rename is refused like a conflict:
    // nothing written, and the agent reads again.
    if (outcome) told.saved.push_back(mark);
    else if (outcome.error() == kAgentConflict || outcome.error() == kReadMetARename) ++told.conflicts;
    else told.failures.push_back(outcome.error());
  }
  // A learning call's answer: applied, or, when its write met a newer file,
  // failed with the store's conflict (and nothing recorded as applied).
  static void learning_answer(const agent::ToolOutcome& outcome, const std::string& mark, Told& told) {
    if (!outcome) {
      if (outcome.error() == kConflict) ++told.conflicts;
      else told.failures.push_back(outcome.error());
      return;
    }
    const std::string status = ::orvane::json::parse(outcome->output)->at("status").get<std::string>();
    if (status == "applied") told.saved.push_back(mark);
    else told.failures.push_back(status);
  }
  // The page's loop: edit the text it shows, save it with the revision it
  // holds; on a conflict load the file again and redo the edit.
  template <class Load, class Save>
  Told user_loop(Load load, Save save) {
    Told told;
    json shown = load();
    for (int i = 0; i < kUserSaves;) {
      const std::string mark = "user-" + std::to_string(i);
      auto saved = save(shown, shown["content"].get<std::string>() + "\n" + mark);
      if (saved) {
        told.saved.push_back(mark);
        shown = *saved;
        {
          std::lock_guard lock(progress_mutex);
          user_saves = ++i;
        }
        progress.notify_all();
        // Typing before the next save, for a varying while, so the other
        // writers' saves meet the user's at every point of theirs; now and
        // then a pause until their slower writes have landed too.
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 4));
        if (i % 25 == 0) {
          while (busy_writers.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      } else if (saved.error() == kConflict) {
        ++told.conflicts;
        shown = load();
      } else {
        told.failures.push_back(saved.error());
        shown = load();
        ++i;
      }
    }
    {
      std::lock_guard lock(progress_mutex);
      user_done = true;
    }
    progress.notify_all();
    return told;
  }
  static void expect_kept(const std::string& text, const Told& told, std::string_view who) {
    EXPECT_EQ(told.failures, std::vector<std::string>{}) << who;
    int lost = 0;
    for (const std::string& mark : told.saved) lost += text.find(mark + "\n") == std::string::npos;
    EXPECT_EQ(lost, 0) << who << ": " << lost << " of " << told.saved.size() << " acknowledged saves lost";
  }
  static void record_tally(const Told& user, const Told& learning, const Told& agent) {
    const auto tally = [](const Told& told) {
      return std::to_string(told.saved.size()) + " saved, " + std::to_string(told.conflicts) + " conflicts";
    };
    RecordProperty("user", tally(user));
    RecordProperty("learning", tally(learning));
    RecordProperty("agent", tally(agent));
  }
  // Applied knowledge candidates recorded for the run: exactly the ones the tool reported applied.
  std::size_t recorded_applied(std::string_view segment) const {
    namespace learning = total_recall::learning;
    const fs::path file =
        learning::total_recall_candidates_path(config(), learning::total_recall_file_stem(segment));
    if (!fs::exists(file)) return 0;
    auto candidates = ::orvane::json::parse(test::read_file(file));
    EXPECT_TRUE(candidates);
    std::size_t applied = 0;
    for (const json& candidate : candidates->at("candidates")) applied += candidate.at("status") == "applied";
    return applied;
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  test::FakeApp app;
  core::EventBus tool_events;
  std::shared_ptr<const agent::AgentTool> edit_tool = agent::make_edit_file_tool();
  std::atomic<bool> user_done = false;
  std::atomic<int> user_saves = 0;
  std::mutex progress_mutex;  // user_saves and user_done change under it, for `progress`
  std::condition_variable progress;
  std::atomic<int> busy_writers = 0;  // other writers with a write not yet landed or refused
};

TEST_F(MemorySaveRace, NoAcknowledgedSaveOfANoteIsLost) {
  test::write_file(config() / "memory" / "knowledge" / "Plan.md", "# Plan\n\n" + std::string(kAnchor) + "\n");
  const agent::LearningRunBinding run{.episode = episode("seg-note"), .run_id = "run-1"};
  const auto learn = agent::make_update_knowledge_note_tool(run);
  Told learning, agent;
  std::thread learner = writer(learning, 3, [&](core::runtime::Runtime& runtime, int k, Told& told) {
    const std::string mark = "learned-" + std::to_string(k);
    auto outcome = run_tool(runtime, learn, {{"segment_id", run.episode.segment_id},
                                             {"target_document", "memory/knowledge/Plan.md"},
                                             {"mode", "append"},
                                             {"append_content", "## " + mark + "\n\nA fact."},
                                             {"evidence_ids", {"tr_final"}},
                                             {"confidence", 0.9},
                                             {"risk", "low"},
                                             {"reason", "plan fact"}});
    learning_answer(outcome, "## " + mark, told);
  });
  std::thread editor = writer(agent, 4, [&](core::runtime::Runtime& runtime, int k, Told& told) {
    agent_edit(runtime, "memory/knowledge/Plan.md", k, told);
  });

  const Told user = user_loop([&] { return *app.invoke("get_note", {{"id", "Plan"}}); },
                              [&](const json& shown, const std::string& content) {
                                return app.invoke("save_knowledge_note_snapshot", {{"id", "Plan"},
                                                                                   {"title", "Plan"},
                                                                                   {"content", content},
                                                                                   {"expectedRevision", shown["revision"]}});
                              });
  learner.join();
  editor.join();

  const std::string text = test::read_file(config() / "memory" / "knowledge" / "Plan.md");
  expect_kept(text, user, "user");
  expect_kept(text, learning, "learning");
  expect_kept(text, agent, "agent");
  EXPECT_EQ(recorded_applied(run.episode.segment_id), learning.saved.size());
  EXPECT_GT(learning.saved.size(), 0u);
  EXPECT_GT(agent.saved.size(), 0u);
  record_tally(user, learning, agent);
}

TEST_F(MemorySaveRace, NoAcknowledgedSaveOfTheDictionaryIsLost) {
  test::write_file(config() / "memory" / "dictionary.md", std::string(kAnchor) + "\n");
  const agent::LearningRunBinding run{.episode = episode("seg-dictionary"), .run_id = "run-1"};
  const auto learn = agent::make_learn_dictionary_tool(run);
  Told learning, agent;
  std::thread learner = writer(learning, 3, [&](core::runtime::Runtime& runtime, int k, Told& told) {
    const std::string term = "Orvane" + std::to_string(k);
    auto outcome = run_tool(runtime, learn, {{"segment_id", run.episode.segment_id},
                                             {"ops", {{{"type", "add_term"},
                                                       {"term", term},
                                                       {"evidence_ids", {"tr_draft", "tr_final"}},
                                                       {"reason", "product name"}}}}});
    learning_answer(outcome, term, told);
  });
  std::thread editor = writer(agent, 4, [&](core::runtime::Runtime& runtime, int k, Told& told) {
    agent_edit(runtime, "memory/dictionary.md", k, told);
  });

  const json dictionary = {{"memoryType", "dictionary"}};
  const Told user = user_loop([&] { return *app.invoke("get_core_memory", dictionary); },
                              [&](const json& shown, const std::string& content) {
                                return app.invoke("save_core_memory_content", {{"memoryType", "dictionary"},
                                                                               {"content", content},
                                                                               {"expectedRevision", shown["revision"]}});
                              });
  learner.join();
  editor.join();

  const std::string text = test::read_file(config() / "memory" / "dictionary.md");
  expect_kept(text, user, "user");
  expect_kept(text, learning, "learning");
  expect_kept(text, agent, "agent");
  EXPECT_GT(learning.saved.size(), 0u);
  EXPECT_GT(agent.saved.size(), 0u);
  record_tally(user, learning, agent);
}

}  // namespace
}  // namespace orvane::app::ipc
