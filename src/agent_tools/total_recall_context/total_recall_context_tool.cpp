// The tool's definition, its mode switch and the search mode.
#include "agent_tools/total_recall_context/total_recall_context_tool.h"

#include <algorithm>
#include <string>

#include "agent/parameter_schema.h"
#include "agent_records/log_target.h"
#include "agent_tools/blocking_step.h"
#include "agent_tools/total_recall_context/context_results.h"
#include "agent_tools/total_recall_context/episode_summary.h"
#include "agent_tools/total_recall_learning/tool_arguments.h"
#include "core/text.h"
#include "log/log.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/store_paths.h"

namespace orvane::agent {

namespace total_recall_context_tool {

constexpr std::size_t kSummaryExcerptChars = 360;

// A filter that is absent or blank is off.
std::optional<std::string> filter_text(const std::optional<std::string>& argument) {
  if (!argument) return std::nullopt;
  std::string text = core::trimmed(*argument);
  return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

bool matches_query(const total_recall::TotalRecallEpisode& episode, const std::optional<std::string>& summary,
                   std::string_view query) {
  auto found = [query](std::string_view text) { return contains_ignoring_ascii_case(text, query); };
  if (found(episode.id) || found(episode.app) || found(episode.activity_key)) return true;
  if (summary && found(*summary)) return true;
  return std::any_of(episode.events.begin(), episode.events.end(), [&](const total_recall::TotalRecallEvent& event) {
    return found(event.id) || found(event.app) || (event.window && found(*event.window)) ||
           (event.conversation_key && found(*event.conversation_key));
  });
}

json::Value summary_excerpt(const std::optional<std::string>& summary) {
  if (!summary) return nullptr;
  if (core::count_chars(*summary) <= kSummaryExcerptChars) return *summary;
  return core::truncate_chars(*summary, kSummaryExcerptChars) + "…";
}

// A summary that will not read leaves only this episode without one, so one
// damaged file does not disable the whole search.
std::optional<std::string> summary_for_search(const std::filesystem::path& config_dir,
                                              const total_recall::TotalRecallEpisode& episode) {
  auto summary = load_episode_summary(config_dir, episode.summary_uri);
  if (summary) return std::move(*summary);
  log::warn(kLogTarget, "[Agent] total_recall_context search skips the summary of {}: {}", episode.id,
            summary.error());
  return std::nullopt;
}

ToolOutcome search_episodes(const TotalRecallContextArgs& args, const std::filesystem::path& config_dir) {
  const std::uint64_t limit = std::clamp<std::uint64_t>(args.limit ? args.limit->value : 20, 1, 50);
  const auto date = filter_text(args.date);
  const auto app = filter_text(args.app);
  const auto query = filter_text(args.query);
  json::Value items = json::Value::array();
  // Page by page: a search that has its results early reads no further.
  auto visited = total_recall::visit_episode_summaries(config_dir, [&](total_recall::TotalRecallEpisode episode) {
    if (date && total_recall::total_recall_day_key(episode.start_ms) != *date &&
        total_recall::total_recall_day_key(episode.end_ms) != *date) {
      return true;
    }
    if (app && !contains_ignoring_ascii_case(episode.app, *app) &&
        !contains_ignoring_ascii_case(episode.activity_key, *app)) {
      return true;
    }
    const auto summary = summary_for_search(config_dir, episode);
    if (query && !matches_query(episode, summary, *query)) return true;
    json::Value item = episode_metadata(episode);
    item["summary_excerpt"] = summary_excerpt(summary);
    items.push_back(std::move(item));
    return items.size() < limit;
  });
  if (!visited) return std::unexpected(std::move(visited.error()));
  const std::size_t count = items.size();
  const json::Value document{
      {"status", "ok"},
      {"mode", "search"},
      {"filters", {{"date", string_or_null(date)}, {"app", string_or_null(app)}, {"query", string_or_null(query)}}},
      {"count", count},
      {"episodes", std::move(items)}};
  return json_tool_result("全面回忆搜索", document);
}

}  // namespace total_recall_context_tool

ToolDefinition total_recall_context_tool_definition() {
  return {
      .name = "total_recall_context",
      .description = "read-only Total Recall context tool for the chat Agent. Use search to find episodes by "
                     "date/app/query, then read to load summary, event evidence, and optional screenshots. It does "
                     "not write memory or run Total Recall learning.",
      .parameters = schema_object(
          {{"mode", schema_string_enum("search finds relevant Total Recall episodes; read loads one episode's evidence.",
                                       {"search", "read"})},
           {"date", schema_string("Local date filter for search, formatted YYYY-MM-DD.")},
           {"app", schema_string("Optional app filter for search, such as Codex or 微信.")},
           {"query", schema_string("Optional keyword search across episode metadata and summaries.")},
           {"limit", schema_integer_with_default("Maximum search results. Default 20, hard cap 50.", 20)},
           {"episode_id", schema_string("Episode id to load when mode=read.")},
           {"include_summary", schema_boolean("Include the episode summary when mode=read. Default true.")},
           {"include_events", schema_boolean("Include event metadata when mode=read. Default true.")},
           {"max_events",
            schema_integer_with_default("Maximum event metadata entries for read. Default 30, hard cap 100.", 30)},
           {"include_images",
            schema_boolean("Attach key screenshots as model-visible images when mode=read. Default false.")},
           {"max_images",
            schema_integer_with_default("Maximum screenshots to attach for read. Default 4, hard cap 8.", 4)}},
          {"mode"})};
}

ToolOutcome execute_total_recall_context(const json::Value& arguments, const std::filesystem::path& config_dir) {
  auto args = read_tool_arguments<TotalRecallContextArgs>(arguments);
  if (!args) return std::unexpected(std::move(args.error()));
  const std::string mode = core::trimmed(args->mode);
  if (mode == "read") return read_episode_context(*args, config_dir);
  if (mode == "search") return total_recall_context_tool::search_episodes(*args, config_dir);
  return std::unexpected("Unsupported total_recall_context mode: " + mode);
}

std::shared_ptr<const AgentTool> make_total_recall_context_tool() {
  return make_declared_tool(total_recall_context_tool_definition(),
                            [](json::Value arguments, std::shared_ptr<ToolContext> context) -> ToolExecution {
                              auto call = [arguments = std::move(arguments), dir = context->data_dir] {
                                return execute_total_recall_context(arguments, dir);
                              };
                              auto outcome = co_await run_blocking_step(std::move(call), "Total Recall context");
                              if (!outcome) co_return std::unexpected(std::move(outcome.error()));
                              // Recalled screen text: what other windows showed.
                              if (*outcome) note_outside_content(*context);
                              co_return std::move(*outcome);
                            });
}

}  // namespace orvane::agent
