// Starts as the application does on a configuration folder (the learning
// start-up passes), then learns the folder's episodes again and again against
// the model service at <model url> until it is killed. The kill-loop test
// stops it with SIGKILL at random points and starts it again.
//
//   orvane_learning_kill_helper <config dir> <model url> <episode id>...
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/runtime/runtime.h"
#include "total_recall/event_store.h"
#include "total_recall/learning/learning_intents.h"
#include "total_recall/learning/startup_recovery.h"
#include "total_recall_learning_run/learning_run.h"

int main(int argc, char** argv) {
  using namespace orvane;
  using namespace orvane::total_recall;
  if (argc < 4) return 2;
  const std::filesystem::path dir = argv[1];
  const std::string url = argv[2];
  if (!learning::settle_learning_write_intents(dir) || !learning::recover_interrupted_learning_runs(dir)) return 3;

  // Each episode is the events that share its id as their window.
  auto events = load_total_recall_events(dir, 0);
  if (!events) return 4;
  std::vector<learning::ReadEpisodeArgs> episodes;
  for (int i = 3; i < argc; ++i) {
    learning::ReadEpisodeArgs episode{argv[i], 0, 0, {}};
    for (const TotalRecallEvent& event : *events) {
      if (event.window != episode.segment_id) continue;
      if (episode.event_ids.empty()) episode.start_ms = event.timestamp_ms;
      episode.end_ms = event.timestamp_ms;
      episode.event_ids.push_back(event.id);
    }
    episodes.push_back(std::move(episode));
  }

  learning_run::LearningRunServices services;
  services.config_dir = [dir]() -> Result<std::filesystem::path> { return dir; };
  services.resolve_model = [url]() -> Result<ai::TotalRecallModelSettings> {
    return ai::TotalRecallModelSettings{url, "test-model", "deepseek", "sk-local", {}, {}, {}};
  };
  services.tool_context = [dir]() -> Result<agent::ToolContext> {
    agent::ToolContext context;
    context.data_dir = dir;
    return context;
  };
  services.read_history = [](const std::filesystem::path&) { return learning::DictationHistory{}; };
  core::runtime::Runtime runtime{{.worker_threads = 2}};
  for (std::size_t round = 0;; ++round) {
    auto run = runtime.spawn(
        learning_run::run_total_recall_direct_learning(services, episodes[round % episodes.size()], round > 0));
    const auto outcome = std::move(run).join();
    if (outcome && !*outcome) std::fprintf(stderr, "%s\n", outcome->error().c_str());
  }
}
