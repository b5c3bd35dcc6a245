/*
 * Pairs paste events with dictation records by type and closeness in time. Events are taken in the
 * order given, and each claims at most one record, which later events can no longer use. An event
 * without a clear match adds no evidence, so the result may be shorter than the event list.
 */
#include "total_recall/learning/voice_drafts.h"

#include <limits>
#include <string_view>
#include <unordered_set>

#include "core/text.h"
#include "log/log.h"
#include "total_recall/learning/log_target.h"

namespace orvane::total_recall::learning {

namespace voice_drafts {

constexpr std::int64_t kMaxDistanceMs = 30'000;
constexpr std::size_t kMaxDraftChars = 800;

std::optional<std::string_view> expected_record_type(CaptureTrigger trigger) {
  if (trigger == CaptureTrigger::voice_input_paste) return "voice_input";
  if (trigger == CaptureTrigger::voice_assistant_paste) return "voice_assistant";
  return std::nullopt;
}

// When the record's text was pasted: an assistant turn after its language-model step.
std::optional<std::int64_t> reference_time_ms(const DictationRecord& record) {
  std::int64_t at = 0;
  // Seconds become milliseconds, and a record whose time overflows is dropped rather than wrapped.
  // An assistant record at 1,700,000,000 s with 2,500 ms of model time gets 1,700,000,002,500.
  if (__builtin_mul_overflow(record.timestamp, std::int64_t{1000}, &at)) return std::nullopt;
  if (record.record_type == "voice_assistant" && record.ai_duration_ms) {
    // Checked before the cast, since a larger unsigned value would turn negative.
    if (*record.ai_duration_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    if (__builtin_add_overflow(at, static_cast<std::int64_t>(*record.ai_duration_ms), &at)) return std::nullopt;
  }
  return at;
}

// The difference of two 64-bit times may not fit in 64 bits, so it is taken in 128.
__int128 distance_ms(std::int64_t a, std::int64_t b) {
  const __int128 difference = static_cast<__int128>(a) - b;
  return difference < 0 ? -difference : difference;
}

void log_failure(const DictationHistoryError& error) {
  if (error.kind == DictationHistoryError::Kind::read) {
    log::warn(kLogTarget, "[TotalRecall] Failed to read transcription store for voice draft evidence: {}", error.text);
  } else {
    log::warn(kLogTarget, "[TotalRecall] Failed to parse transcription store for voice draft evidence: {}",
              error.text);
  }
}

}  // namespace voice_drafts

std::vector<VoiceDraftEvidence> collect_voice_draft_evidence(const std::vector<TotalRecallEvent>& events,
                                                             const DictationHistory& history) {
  if (!history) {
    voice_drafts::log_failure(history.error());
    return {};
  }
  std::vector<VoiceDraftEvidence> evidence;
  // Holds views of the ids inside history, which must stay unchanged while this runs.
  std::unordered_set<std::string_view> used;
  for (const TotalRecallEvent& event : events) {
    const auto type = voice_drafts::expected_record_type(event.trigger);
    if (!type) continue;
    const DictationRecord* best = nullptr;
    __int128 best_distance = 0;
    bool tied = false;
    for (const DictationRecord& record : *history) {
      if (used.contains(record.id) || record.status != "success" || record.record_type != *type ||
          core::is_blank(record.text)) {
        continue;
      }
      const auto at = voice_drafts::reference_time_ms(record);
      if (!at) continue;
      const __int128 distance = voice_drafts::distance_ms(*at, event.timestamp_ms);
      // Exactly 30,000 ms still counts, before or after the event.
      if (distance > voice_drafts::kMaxDistanceMs) continue;
      if (!best || distance < best_distance) {
        best = &record;
        best_distance = distance;
        // A closer record cancels an earlier tie: distances of 500, 500 and 200 end with the third
        // as clear winner.
        tied = false;
      } else if (distance == best_distance) {
        tied = true;
      }
    }
    // A tied record is not marked used, so a later event may still claim it.
    if (!best || tied) continue;
    const std::string_view text = core::trim_white_space(best->text);
    // Measured after trimming, so outer white space neither uses up the limit nor sets the
    // truncated flag.
    const bool truncated = core::count_chars(text) > voice_drafts::kMaxDraftChars;
    used.insert(best->id);
    evidence.push_back({event.id, best->id,
                        truncated ? core::truncate_chars(text, voice_drafts::kMaxDraftChars) : std::string(text),
                        truncated});
  }
  return evidence;
}

}  // namespace orvane::total_recall::learning
