#pragma once
// The episode document: one JSON text describing a segment for the learning
// agent (its id and range, events, image evidence and voice drafts), the
// result of the read_episode tool and part of the run's user message. Free
// JSON: every object's keys in ascending byte order, pretty-printed.
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "json/value.h"
#include "total_recall/event.h"
#include "total_recall/learning/learning_input.h"
#include "total_recall/learning/voice_drafts.h"

namespace orvane::total_recall::learning {

// A frame whose screenshot could be read: what a learning run attaches.
struct LearningImage {
  TotalRecallEvent event;
  std::string image_base64;
};

json::Value learning_events_to_json(const std::vector<TotalRecallEvent>& events);
// Numbered from 1 in the order given.
json::Value frames_to_image_evidence(const std::vector<TotalRecallEvent>& frames);
// The same for the attached images, so each index names the image sent in that place.
json::Value images_to_image_evidence(const std::vector<LearningImage>& images);
json::Value voice_draft_evidence_to_json(const VoiceDraftEvidence& evidence);

json::Value episode_document(const ReadEpisodeArgs& request, const std::vector<TotalRecallEvent>& events,
                             const json::Value& image_evidence, const std::vector<VoiceDraftEvidence>& drafts);

// The body of read_episode: the events of `request` (its listed ids, else its
// time range) among those of the run's own `episode`, their selected frames
// and the voice drafts found in the history that `read_history` gives. The
// document names the run's segment: another segment's events are never read.
// Each text the user or the screen produced (app, window, conversation key,
// draft) has its secret values masked (masked_secret_values).
Result<std::string> read_episode_for_learning(const std::filesystem::path& config_dir, const ReadEpisodeArgs& episode,
                                              const ReadEpisodeArgs& request,
                                              const DictationHistoryReader& read_history);

}  // namespace orvane::total_recall::learning
