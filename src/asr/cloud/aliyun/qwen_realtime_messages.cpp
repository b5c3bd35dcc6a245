/*
 * Turns the text of one service event into a QwenServerEvent. The RecordTraits table drives the
 * strict reading; if that fails, the same text is parsed again as plain JSON and its members are
 * picked out one by one. A member of the wrong kind then costs only itself, not the whole event.
 * Nothing is kept between calls.
 */
#include "asr/cloud/aliyun/qwen_realtime_messages.h"

#include <tuple>

#include "asr/cloud/log_target.h"
#include "json/read_write.h"
#include "json/record.h"
#include "log/log.h"

namespace orvane::json {

template <>
struct RecordTraits<asr::cloud::QwenServerEvent> {
  using T = asr::cloud::QwenServerEvent;
  static constexpr std::string_view name = "ServerEvent";
  static constexpr auto fields =
      std::tuple{field("type", &T::type, required), field("event_id", &T::event_id, defaulted),
                 field("item", &T::item, defaulted), field("transcript", &T::transcript, defaulted),
                 field("error", &T::error, defaulted)};
};

}  // namespace orvane::json

namespace orvane::asr::cloud {

namespace {

// A missing key and a value that is not a string both give nullopt, so the caller cannot tell them
// apart.
std::optional<std::string> string_member(const json::Value& object, std::string_view key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

Result<QwenServerEvent> read_qwen_event_strict(std::string_view json) { return json::read_text<QwenServerEvent>(json); }

Result<QwenServerEvent> read_qwen_event(std::string_view json) {
  auto strict = read_qwen_event_strict(json);
  if (strict) return strict;
  log::error(kLogTarget, "[AliyunASR] Failed to parse event: {}, {} bytes", strict.error(), json.size());
  auto value = json::parse(json);
  // The message carries the strict reading's error, since it says more about the event than the
  // second parse does.
  if (!value || !value->is_object()) return fail("Failed to parse server event: " + strict.error());
  auto type = string_member(*value, "type");
  if (!type) return fail("Failed to parse server event: " + strict.error());
  QwenServerEvent event;
  event.type = std::move(*type);
  event.event_id = string_member(*value, "event_id");
  event.transcript = string_member(*value, "transcript");
  // An explicit null is treated as absent, so an `item` set here is never JSON null.
  if (auto item = value->find("item"); item != value->end() && !item->is_null()) event.item = *item;
  return event;
}

std::string qwen_error_text(const RealtimeServerError& error) {
  return error.code.value_or("unknown") + ": " + error.message.value_or("Unknown error");
}

}  // namespace orvane::asr::cloud
