#pragma once
// Why no usable Codex program is available. The names go into the runtime
// check's answer and cache key; the messages are what the user reads.
#include <cstdint>
#include <string_view>

namespace orvane::agent::codex {

enum class CodexFailureKind : std::uint8_t {
  not_found,
  invalid_explicit_path,
  stale_launcher,
  missing_dependency,
  unsupported_version,
  permission_denied,
  launch_failed,
  launch_timeout,
  handshake_failed,
};

std::string_view failure_kind_name(CodexFailureKind kind);
std::string_view failure_kind_message(CodexFailureKind kind);

}  // namespace orvane::agent::codex
