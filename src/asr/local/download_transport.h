#pragma once
// What the model download needs of HTTP: a HEAD for the size and a GET with
// an optional start offset whose body arrives in chunks. Requests go to the
// model server only, without any proxy, with its Referer and User-Agent,
// up to 10 redirects, 30 s to connect and 60 s of silence at most while
// reading. The shared HTTP client provides the real one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "core/result.h"

namespace orvane::asr::local {

struct BodyEnd {};
struct BodyError {
  std::string message;
};
// The next data chunk, the end of the body, or a transport error.
using BodyChunk = std::variant<std::string, BodyEnd, BodyError>;

class DownloadBody {
 public:
  virtual ~DownloadBody() = default;
  virtual boost::asio::awaitable<BodyChunk> next_chunk() = 0;
};

struct DownloadReply {
  int status = 0;
  std::optional<std::string> content_length;
  std::optional<std::string> content_range;
  std::unique_ptr<DownloadBody> body;  // null for HEAD
};

class DownloadTransport {
 public:
  virtual ~DownloadTransport() = default;
  // Fails when the request cannot be sent (connection, name lookup, TLS, time limit).
  virtual boost::asio::awaitable<Result<DownloadReply>> head(std::string url) = 0;
  // `from` set: asks for the bytes from that offset on ("Range: bytes=<from>-").
  virtual boost::asio::awaitable<Result<DownloadReply>> get(std::string url, std::optional<std::uint64_t> from) = 0;
};

}  // namespace orvane::asr::local
