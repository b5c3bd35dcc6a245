#pragma once
// What a learning run reads of one segment: its events in chronological
// order, their counts and at most 16 frames to show the model. Reads only.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "total_recall/event.h"
#include "total_recall/learning/learning_records.h"

namespace orvane::total_recall::learning {

// A segment or episode: the listed events when ids are given, else those of
// the inclusive time range (Unix ms).
struct ReadEpisodeArgs {
  std::string segment_id;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::vector<std::string> event_ids;
};

// Oldest first, equal times in the loader's order; the loader's error unchanged.
Result<std::vector<TotalRecallEvent>> collect_segment_learning_input(const std::filesystem::path& config_dir,
                                                                     const ReadEpisodeArgs& request);

// frames_used counts distinct frames: every event without a frame hash, and
// one per distinct hash; the other two count the events.
TotalRecallLearningInputStats count_learning_input_stats(const std::vector<TotalRecallEvent>& events);

// At most 16 distinct frames in chronological order, favouring app switches,
// focuses, sends, voice pastes and manual captures, and always the last one.
std::vector<TotalRecallEvent> select_learning_frames(const std::vector<TotalRecallEvent>& events);

// The order in which frames (chronological) keep their place when the
// model's window cannot take them all: the anchors, then the evidence of
// what the user sent (sends and voice pastes), then the latest frame, then
// the rest, each group oldest first. Positions into `frames`.
std::vector<std::size_t> frames_by_priority(const std::vector<TotalRecallEvent>& frames);

}  // namespace orvane::total_recall::learning
