#include "total_recall/event_json.h"

#include <tuple>

namespace orvane::json {

template <>
struct RecordTraits<total_recall::TotalRecallEvent> {
  using R = total_recall::TotalRecallEvent;
  static constexpr std::string_view name = "TotalRecallEvent";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("timestamp_ms", &R::timestamp_ms),
      field("trigger", &R::trigger),
      field("app", &R::app),
      field("window", &R::window, omit_when_absent),
      field("conversation_key", &R::conversation_key, omit_when_absent),
      field("screenshot_path", &R::screenshot_path),
      field("thumb_path", &R::thumb_path),
      field("width", &R::width),
      field("height", &R::height),
      field("file_size", &R::file_size),
      field("diff_score", &R::diff_score, omit_when_absent),
      field("frame_hash", &R::frame_hash, omit_when_absent),
      field("capture_role", &R::capture_role, defaulted, omit_when_empty),
      field("draft_related", &R::draft_related),
      field("skip_reason", &R::skip_reason, omit_when_absent),
  };
};

template <>
struct RecordTraits<total_recall::TotalRecallSkipStatEntry> {
  using R = total_recall::TotalRecallSkipStatEntry;
  static constexpr std::string_view name = "TotalRecallSkipStatEntry";
  static constexpr auto fields = std::tuple{
      field("trigger", &R::trigger),
      field("reason", &R::reason),
      field("count", &R::count),
  };
};

template <>
struct RecordTraits<total_recall::TotalRecallSkipStats> {
  using R = total_recall::TotalRecallSkipStats;
  static constexpr std::string_view name = "TotalRecallSkipStats";
  static constexpr auto fields = std::tuple{
      field("date", &R::date),
      field("entries", &R::entries),
  };
};

template <>
struct RecordTraits<total_recall::TotalRecallStats> {
  using R = total_recall::TotalRecallStats;
  static constexpr std::string_view name = "TotalRecallStats";
  static constexpr auto fields = std::tuple{
      field("total_events", &R::total_events),
      field("today_events", &R::today_events),
      field("total_bytes", &R::total_bytes),
      field("learning_input_tokens", &R::learning_input_tokens),
      field("learning_output_tokens", &R::learning_output_tokens),
      field("learning_total_tokens", &R::learning_total_tokens),
  };
};

template <>
struct RecordTraits<total_recall::TotalRecallContextImage> {
  using R = total_recall::TotalRecallContextImage;
  static constexpr std::string_view name = "TotalRecallContextImage";
  static constexpr auto fields = std::tuple{
      field("image_base64", &R::image_base64),
      field("mime", &R::mime),
      field("screenshot_path", &R::screenshot_path),
      field("description", &R::description),
  };
};

template struct RecordCodec<total_recall::TotalRecallEvent>;
template struct RecordCodec<total_recall::TotalRecallSkipStatEntry>;
template struct RecordCodec<total_recall::TotalRecallSkipStats>;
template struct RecordCodec<total_recall::TotalRecallStats>;
template struct RecordCodec<total_recall::TotalRecallContextImage>;

}  // namespace orvane::json
