#pragma once
// The reader step a streaming session runs between two sends: for a time
// budget it keeps the connection alive and takes what outcomes the stream
// has ready, so interim texts are kept and a service error, a failed read or
// a service that ends early surfaces at once. Runs inside the caller's task,
// which owns the stream; a read is abandoned when its slice ends.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "asr/asr_stream.h"
#include "asr/cloud/stream_rules.h"

namespace orvane::asr::cloud {

// A provider's four failure templates ("{}" takes the detail).
struct StreamReaderTexts {
  std::string_view keepalive_failed;
  std::string_view read_failed;
  std::string_view ended_early;  // no detail
  std::string_view service_error;
};

const StreamReaderTexts& stream_reader_texts(KeepaliveKind kind);

// A text's pattern with its one {} filled in.
std::string with_detail(std::string_view pattern, std::string_view detail);

// None when the budget ran out quietly, else the message for the user.
boost::asio::awaitable<std::optional<std::string>> read_stream_result(std::chrono::nanoseconds budget,
                                                                      AsrStream& stream, std::string& latest_text,
                                                                      const StreamReaderTexts& texts);
boost::asio::awaitable<std::optional<std::string>> stream_reader_loop(std::chrono::nanoseconds budget,
                                                                      AsrStream& stream, std::string& latest_text,
                                                                      KeepaliveKind kind);

}  // namespace orvane::asr::cloud
