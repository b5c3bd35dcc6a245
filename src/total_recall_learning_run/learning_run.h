#pragma once
// One learning run of a segment or episode: up to 16 of its screenshots and
// its events go to the learning agent with its six tools; the run checks the
// summary, counts the memory writes and stores every stage. The automatic
// learning and both learning commands run it alike. Runs on a runtime task;
// its file work goes to the blocking pool.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "agent_runner/agent_run.h"
#include "ai/provider_resolution.h"
#include "core/result.h"
#include "total_recall/learning/learning_detail_record.h"
#include "total_recall/learning/learning_input.h"
#include "total_recall/learning/voice_drafts.h"
#include "total_recall_learning_run/learning_in_flight.h"

namespace orvane::total_recall::learning_run {

// What a run reaches of the application; src/app fills it.
struct LearningRunServices {
  // Blocking: called on the blocking pool.
  std::function<Result<std::filesystem::path>()> config_dir;
  // The learning model, from copies of the configuration and login token.
  std::function<Result<ai::TotalRecallModelSettings>()> resolve_model;
  // The tool context of a run, as the voice road builds it.
  std::function<Result<agent::ToolContext>()> tool_context;
  agent::AgentRunHost host;
  // One front-end event to every window; failures are the emitter's own.
  std::function<void(std::string_view event, std::string payload_json)> emit;
  // The dictations that voice drafts are matched against. Blocking.
  learning::DictationHistoryReader read_history;
  std::shared_ptr<LearningInFlight> in_flight = std::make_shared<LearningInFlight>();
};

// The learning detail (also of a failed learning), or the error text when the
// run cannot be set up or its files cannot be read or written.
boost::asio::awaitable<Result<learning::TotalRecallLearningDetail>> run_total_recall_direct_learning(
    const LearningRunServices& services, learning::ReadEpisodeArgs request, bool retry);

// Clears the Total Recall store: every running learning run is cancelled
// (a write under way finishes first, none starts after), new runs wait out
// the clear, the runs are given up to `settle` to return, and only then is
// the store removed, so nothing a run writes reappears in it.
boost::asio::awaitable<Result<void>> clear_total_recall_store(const LearningRunServices& services,
                                                              std::chrono::milliseconds settle);

// "learn_" and the Unix milliseconds, 0 for a clock before the epoch.
std::string learning_run_id(std::chrono::system_clock::time_point now);

}  // namespace orvane::total_recall::learning_run
