#include "agent_tools/total_recall_context/latest_segment_tool.h"

#include <exception>
#include <string>
#include <tuple>

#include "agent/parameter_schema.h"
#include "agent_tools/blocking_step.h"
#include "agent_tools/total_recall_context/context_results.h"
#include "agent_tools/total_recall_context/latest_segment.h"
#include "agent_tools/total_recall_learning/tool_arguments.h"
#include "json/read_write.h"
#include "json/record.h"

namespace orvane::agent {

namespace latest_segment_tool {

// The document of a found segment, in the order the model reads it.
struct SegmentDocument {
  std::string status;
  std::string segment_id;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::string app;
  std::uint64_t event_count = 0;
  std::uint64_t images_returned = 0;
  bool has_more = false;
  std::optional<std::uint64_t> next_cursor{};
  std::vector<TotalRecallSegmentImage> images{};
};

std::optional<std::uint64_t> count_of(const std::optional<MachineWordCount>& argument) {
  return argument ? std::optional<std::uint64_t>(argument->value) : std::nullopt;
}

}  // namespace latest_segment_tool

}  // namespace orvane::agent

namespace orvane::json {

// Written only; the image data travels in the structured data.
template <>
struct RecordTraits<agent::TotalRecallSegmentImage> {
  using T = agent::TotalRecallSegmentImage;
  static constexpr std::string_view name = "TotalRecallSegmentImage";
  static constexpr auto fields =
      std::tuple{field("image_index", &T::image_index),         field("event_id", &T::event_id),
                 field("timestamp_ms", &T::timestamp_ms),       field("seconds_before_trigger", &T::seconds_before_trigger),
                 field("trigger", &T::trigger),                 field("capture_role", &T::capture_role),
                 field("window", &T::window),                   field("conversation_key", &T::conversation_key),
                 field("screenshot_path", &T::screenshot_path), field("description", &T::description),
                 field("image_base64", &T::image_base64, never_write)};
};

template <>
struct RecordTraits<agent::latest_segment_tool::SegmentDocument> {
  using T = agent::latest_segment_tool::SegmentDocument;
  static constexpr std::string_view name = "SegmentDocument";
  static constexpr auto fields = std::tuple{
      field("status", &T::status),           field("segment_id", &T::segment_id),
      field("start_ms", &T::start_ms),       field("end_ms", &T::end_ms),
      field("app", &T::app),                 field("event_count", &T::event_count),
      field("images_returned", &T::images_returned), field("has_more", &T::has_more),
      field("next_cursor", &T::next_cursor), field("images", &T::images)};
};

}  // namespace orvane::json

namespace orvane::agent {

ToolDefinition latest_segment_tool_definition() {
  return {
      .name = "load_latest_total_recall_segment_context",
      .description = "加载最近相关的 Total Recall 活动片段，作为短期视觉上下文。仅当当前截图/用户指令不足以理解“刚才/"
                     "上面/之前看到的图片或聊天内容”等视觉指代时使用。此工具不会搜索更早的失败片段，也不会跨片段边界。",
      .parameters = schema_object(
          {{"reason", schema_string("Why the current screenshot is insufficient and what recent visual context is "
                                    "needed.")},
           {"max_images", schema_integer_with_default("Maximum images to load from the latest relevant Total Recall "
                                                      "segment. Default 6, hard cap 12.",
                                                      6)},
           {"cursor", schema_integer("Pagination cursor returned by a previous call. Omit on first call.")}},
          {"reason"})};
}

ToolOutcome execute_latest_segment_context(const json::Value& arguments, const ToolContext& context) {
  auto args = read_tool_arguments<LoadArgs>(arguments);
  if (!args) return std::unexpected(std::move(args.error()));
  const std::string title(kTotalRecallContextTitle);
  if (!context.trigger_time_ms) {
    return json_tool_result(title, {{"status", "unavailable"}, {"reason", "no_available_segment_at_session_start"}});
  }
  auto page = load_segment_context(context.data_dir, *context.trigger_time_ms, context.focus_info,
                                   latest_segment_tool::count_of(args->max_images),
                                   latest_segment_tool::count_of(args->cursor));
  if (!page) return std::unexpected(std::move(page.error()));
  if (!*page) return json_tool_result(title, {{"status", "no_recent_segment"}, {"reason", string_or_null(args->reason)}});

  latest_segment_tool::SegmentDocument document{.status = (*page)->status,
                                                .segment_id = (*page)->segment_id,
                                                .start_ms = (*page)->start_ms,
                                                .end_ms = (*page)->end_ms,
                                                .app = (*page)->app,
                                                .event_count = (*page)->event_count,
                                                .images_returned = (*page)->images.size(),
                                                .has_more = (*page)->has_more,
                                                .next_cursor = (*page)->next_cursor,
                                                .images = std::move((*page)->images)};
  std::string content;
  try {
    content = json::write_pretty(document);
  } catch (const std::exception& failure) {
    return std::unexpected(std::string("Failed to serialize Total Recall context: ") + failure.what());
  }
  std::vector<total_recall::ChosenContextScreenshot> chosen;
  for (auto& image : document.images) {
    chosen.push_back({image.screenshot_path, image.description, std::move(image.image_base64)});
  }
  json::Value data = context_image_data(std::move(chosen));
  data["segment_id"] = document.segment_id;
  return ToolResult{.title = title,
                    .output = std::move(content),
                    .preview = std::to_string(document.images_returned) + " images from " + document.segment_id,
                    .data = std::move(data)};
}

std::shared_ptr<const AgentTool> make_latest_segment_tool() {
  return make_declared_tool(latest_segment_tool_definition(),
                            [](json::Value arguments, std::shared_ptr<ToolContext> context) -> ToolExecution {
                              auto call = [arguments = std::move(arguments), context] {
                                return execute_latest_segment_context(arguments, *context);
                              };
                              auto outcome = co_await run_blocking_step(std::move(call), "Total Recall segment context");
                              if (!outcome) co_return std::unexpected(std::move(outcome.error()));
                              // Recalled screen text: what other windows showed.
                              if (*outcome) note_outside_content(*context);
                              co_return std::move(*outcome);
                            });
}

}  // namespace orvane::agent
