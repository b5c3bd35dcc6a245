// write_episode_summary: the run's episode summary, always under the run's
// own segment and run id.
#include <utility>

#include "agent_tools/total_recall_learning/learning_file_step.h"
#include "agent_tools/total_recall_learning/learning_tool_definitions.h"
#include "agent_tools/total_recall_learning/learning_tools.h"
#include "agent_tools/total_recall_learning/tool_arguments.h"
#include "json/read_write.h"
#include "total_recall/learning/learning_summary.h"

namespace orvane::agent {

std::shared_ptr<const AgentTool> make_write_episode_summary_tool(LearningRunBinding run) {
  return make_declared_tool(
      write_episode_summary_tool_definition(),
      [run = std::move(run)](json::Value arguments, std::shared_ptr<ToolContext> context) -> ToolExecution {
        auto args = read_tool_arguments<WriteEpisodeSummaryArgs>(arguments);
        if (!args) co_return std::unexpected(invalid_tool_arguments("write_episode_summary", args.error()));
        // The summary is moved out of the arguments into the job, which holds its own copies of
        // the directory and the run.
        auto write = [dir = context->data_dir, run, summary = std::move(args->summary)] {
          // Segment and run id come from the binding and not from the arguments, so the model
          // cannot choose where the summary is filed.
          auto written = run.gate->write([&] {
            return total_recall::learning::write_learning_summary(dir, run.episode.segment_id, run.run_id, summary);
          });
          // Recorded inside the job, so the run's record follows the write directly and does not
          // wait for the awaiting coroutine to resume.
          if (written) {
            run.writes->summary_written(written->uri);
            run.writes->values_masked(written->masked);
          }
          // Just this one error counts as a refused summary; another failure is returned without
          // touching the record.
          if (!written && written.error() == total_recall::learning::kSecretSummaryRefusal) run.writes->summary_refused();
          return written;
        };
        auto written = co_await run_learning_file_step(std::move(write), "summary write");
        if (!written) co_return std::unexpected(std::move(written.error()));
        // Moving the uri leaves the masked part of the result intact for the note below.
        json::Value result{{"status", "written"}, {"summary_uri", std::move(written->uri)}};
        add_masked_note(result, written->masked);
        co_return text_tool_result("write_episode_summary", json::write_pretty(result));
      });
}

}  // namespace orvane::agent
