#pragma once
// What the two Total Recall context tools share: their result built from a
// JSON document, the keyword test, one event's metadata and the images the
// model sees beside the text. Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "agent/tool_result.h"
#include "json/value.h"
#include "total_recall/episodes/episode.h"
#include "total_recall/event.h"
#include "total_recall/orderings.h"

namespace orvane::agent {

inline constexpr std::string_view kTotalRecallContextTitle = "全面回忆上下文";

// The document pretty-printed as the content; its string "status" (else
// "result") as the preview; no structured data.
ToolResult json_tool_result(std::string title, const json::Value& document);

// `needle` inside `text` with A-Z folded to a-z only; an empty needle is everywhere.
bool contains_ignoring_ascii_case(std::string_view text, std::string_view needle);

// What a search item and a read both say of an episode: ids, app, status,
// times, the number of its events, run and summary address.
json::Value episode_metadata(const total_recall::TotalRecallEpisode& episode);

// One event for the model: ids, time, trigger by display name, window, roles and paths.
json::Value episode_event_metadata(const total_recall::TotalRecallEvent& event);

// {"images": the payloads, "screenshot_paths": their paths in order}, to
// which each tool adds its id.
json::Value context_image_data(std::vector<total_recall::ChosenContextScreenshot> chosen);

// A JSON string, or null for none.
json::Value string_or_null(const std::optional<std::string>& text);

}  // namespace orvane::agent
