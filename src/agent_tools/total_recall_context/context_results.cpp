#include "agent_tools/total_recall_context/context_results.h"

#include <algorithm>

#include "json/read_write.h"
#include "total_recall/capture_trigger.h"
#include "total_recall/event_json.h"

namespace orvane::agent {

ToolResult json_tool_result(std::string title, const json::Value& document) {
  const std::string* status = json::find_string(document, "status");
  return {.title = std::move(title), .output = json::write_pretty(document), .preview = status ? *status : "result"};
}

bool contains_ignoring_ascii_case(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto same = [&](char a, char b) { return lower(a) == lower(b); };
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(), same) != text.end();
}

json::Value string_or_null(const std::optional<std::string>& text) { return text ? json::Value(*text) : json::Value(); }

json::Value episode_metadata(const total_recall::TotalRecallEpisode& episode) {
  return {{"episode_id", episode.id},
          {"app", episode.app},
          {"activity_key", episode.activity_key},
          {"status", episode.status},
          {"start_ms", episode.start_ms},
          {"end_ms", episode.end_ms},
          {"event_count", episode.event_ids.size()},
          {"run_id", string_or_null(episode.run_id)},
          {"summary_uri", string_or_null(episode.summary_uri)}};
}

json::Value episode_event_metadata(const total_recall::TotalRecallEvent& event) {
  return {{"event_id", event.id},
          {"timestamp_ms", event.timestamp_ms},
          {"trigger", total_recall::capture_trigger_name(event.trigger)},
          {"app", event.app},
          {"window", string_or_null(event.window)},
          {"conversation_key", string_or_null(event.conversation_key)},
          {"capture_role", event.capture_role},
          {"draft_related", event.draft_related},
          {"screenshot_path", event.screenshot_path},
          {"thumb_path", event.thumb_path}};
}

json::Value context_image_data(std::vector<total_recall::ChosenContextScreenshot> chosen) {
  json::Value images = json::Value::array();
  json::Value paths = json::Value::array();
  for (const auto& image : total_recall::format_total_recall_context_page(std::move(chosen))) {
    paths.push_back(image.screenshot_path);
    images.push_back(json::write_value(image));
  }
  return {{"images", std::move(images)}, {"screenshot_paths", std::move(paths)}};
}

}  // namespace orvane::agent
