#pragma once
// The records the Codex commands answer with; keys in declaration order,
// absent values written as null.
#include <optional>
#include <string>

#include "json/codec.h"
#include "json/record_codec.h"

namespace orvane::agent::codex {

struct CodexAvailability {
  bool available = false;
  bool can_start_app_server = false;  // always equal to `available`
  std::optional<std::string> command;
  std::optional<std::string> version;
  std::optional<std::string> failure_kind;
  std::string message;
  bool operator==(const CodexAvailability&) const = default;
};

}  // namespace orvane::agent::codex

namespace orvane::json {
template <>
struct Codec<agent::codex::CodexAvailability> : RecordCodec<agent::codex::CodexAvailability> {};
extern template struct RecordCodec<agent::codex::CodexAvailability>;
}  // namespace orvane::json
