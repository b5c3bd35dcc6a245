#include "total_recall/learning/episode_document.h"

#include <algorithm>

#include "json/read_write.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::total_recall::learning {

namespace episode_document_json {

json::Value text_or_null(const std::optional<std::string>& text) { return text ? json::Value(*text) : json::Value(); }

std::string trigger_name(CaptureTrigger trigger) { return std::string(capture_trigger_name(trigger)); }

json::Value image_evidence_entry(std::size_t index, const TotalRecallEvent& frame) {
  return {{"image_index", index + 1}, {"event_id", frame.id}, {"trigger", trigger_name(frame.trigger)}};
}

// The events and drafts with each text the user or the screen produced
// masked one by one, so that a value in a window title or a dictation never
// reaches the model while the document keeps its ids, times and shape.
void mask_secret_values(std::vector<TotalRecallEvent>& events, std::vector<VoiceDraftEvidence>& drafts) {
  const auto mask = [](std::string& text) { text = masked_secret_values(text).text; };
  for (TotalRecallEvent& event : events) {
    mask(event.app);
    if (event.window) mask(*event.window);
    if (event.conversation_key) mask(*event.conversation_key);
  }
  for (VoiceDraftEvidence& draft : drafts) mask(draft.draft_text);
}

}  // namespace episode_document_json

json::Value learning_events_to_json(const std::vector<TotalRecallEvent>& events) {
  json::Value out = json::Value::array();
  for (const TotalRecallEvent& event : events) {
    out.push_back({{"id", event.id},
                   {"timestamp_ms", event.timestamp_ms},
                   {"trigger", episode_document_json::trigger_name(event.trigger)},
                   {"app", event.app},
                   {"window", episode_document_json::text_or_null(event.window)},
                   {"conversation_key", episode_document_json::text_or_null(event.conversation_key)},
                   {"capture_role", event.capture_role},
                   {"draft_related", event.draft_related}});
  }
  return out;
}

json::Value frames_to_image_evidence(const std::vector<TotalRecallEvent>& frames) {
  json::Value out = json::Value::array();
  for (std::size_t i = 0; i < frames.size(); ++i) out.push_back(episode_document_json::image_evidence_entry(i, frames[i]));
  return out;
}

json::Value images_to_image_evidence(const std::vector<LearningImage>& images) {
  json::Value out = json::Value::array();
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.push_back(episode_document_json::image_evidence_entry(i, images[i].event));
  }
  return out;
}

json::Value voice_draft_evidence_to_json(const VoiceDraftEvidence& evidence) {
  return {{"event_id", evidence.event_id},
          {"record_id", evidence.record_id},
          {"draft_text", evidence.draft_text},
          {"truncated", evidence.truncated}};
}

json::Value episode_document(const ReadEpisodeArgs& request, const std::vector<TotalRecallEvent>& events,
                             const json::Value& image_evidence, const std::vector<VoiceDraftEvidence>& drafts) {
  json::Value voice = json::Value::array();
  for (const VoiceDraftEvidence& draft : drafts) voice.push_back(voice_draft_evidence_to_json(draft));
  return {{"segment_id", request.segment_id},
          {"time_range", {{"start_ms", request.start_ms}, {"end_ms", request.end_ms}}},
          {"events_total", events.size()},
          {"events", learning_events_to_json(events)},
          {"image_evidence", image_evidence},
          {"voice_drafts", std::move(voice)}};
}

Result<std::string> read_episode_for_learning(const std::filesystem::path& config_dir, const ReadEpisodeArgs& episode,
                                              const ReadEpisodeArgs& request,
                                              const DictationHistoryReader& read_history) {
  auto events = collect_segment_learning_input(config_dir, episode);
  if (!events) return fail(std::move(events.error()));
  std::erase_if(*events, [&](const TotalRecallEvent& event) {
    return request.event_ids.empty() ? event.timestamp_ms < request.start_ms || event.timestamp_ms > request.end_ms
                                     : std::ranges::find(request.event_ids, event.id) == request.event_ids.end();
  });
  const auto frames = select_learning_frames(*events);
  auto drafts = collect_voice_draft_evidence(*events, read_history(config_dir));
  episode_document_json::mask_secret_values(*events, drafts);
  // The free-value writer cannot fail on a value built from read text, so
  // there is no serialising error to report.
  ReadEpisodeArgs shown = request;
  shown.segment_id = episode.segment_id;
  return json::write_pretty(episode_document(shown, *events, frames_to_image_evidence(frames), drafts));
}

}  // namespace orvane::total_recall::learning
