#pragma once
// A run's wait for the Codex program's messages. Each wait may last the gap
// limit, counted from the call, except after Codex's notices that it is
// retrying its model service (an "error" notification with "willRetry":
// true), which an offline Codex keeps sending for as long as it runs: those
// leave the gap running. The whole wait also ends at its overall limit. Both ends fail with the time-out text, and the caller can show the
// last notice in Codex's own words. On the run's task; uses its runtime's clock.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "agent/codex/codex_app_server.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent::codex {

class CodexWait {
 public:
  CodexWait(std::chrono::milliseconds gap, std::chrono::milliseconds overall);

  // The next message, parsed; its read and parse errors come through as they are.
  boost::asio::awaitable<Result<json::Value>> next(CodexAppServer& session);
  // The message of Codex's last retry notice, if one came.
  const std::optional<std::string>& retry_notice() const { return retry_notice_; }

 private:
  using Instant = std::chrono::steady_clock::time_point;
  std::chrono::milliseconds gap_;
  Instant gap_end_;
  Instant overall_end_;
  bool retrying_ = false;  // the last message was a retry notice
  std::optional<std::string> retry_notice_;
};

// `failure` followed by Codex's own words when it said why it was retrying.
std::string with_codex_notice(std::string_view failure, const std::optional<std::string>& notice);

}  // namespace orvane::agent::codex
