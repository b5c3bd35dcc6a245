/*
 * Plays the server side of a binary speech protocol over WebSocket, so that a client can be tested
 * against scripted behaviour. A handshake is first held silent, refused or accepted by its running
 * number; an accepted connection then runs a loop that decodes a binary frame, records it and
 * answers according to its message type and the sign of its sequence number. Helpers pack and
 * unpack the frames: a four-byte head, big-endian integers and a gzip payload. The handshake
 * counter and the recorded frames are shared by the connections and the test thread, so both are
 * used under one mutex.
 */
#include "support/fake_volcengine_server.h"

#include <zlib.h>

#include <mutex>
#include <stdexcept>

#include "support/ws_test_server.h"

namespace orvane::test {

namespace {

namespace asio = boost::asio;
using net::WebSocketMessage;

// The service's own framing, written apart from the client's code under test.
std::string gzip(std::string_view bytes) {
  z_stream stream{};
  // Window bits 31 are 15 for the largest window plus 16, which makes zlib write a gzip header and
  // trailer instead of its own.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size for this stream, so the single deflate call with
  // Z_FINISH has room to end; the string is cut to the bytes really written afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Unpacks in steps of up to 16384 bytes until zlib stops answering Z_OK. Cut-off input ends the
// loop too, because inflate reports Z_BUF_ERROR once it can make no progress; only Z_STREAM_END
// counts as success.
std::string gunzip(std::string_view bytes) {
  z_stream stream{};
  inflateInit2(&stream, 31);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buffer[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  // Comes before the status check, so that the zlib state is released on the throwing path too.
  inflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("fake Volcengine: a frame's payload is not gzip");
  return out;
}

// Appends the highest byte first: 300 becomes 00 00 01 2c.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// Reads four bytes, highest first; the caller makes sure that `at + 4` lies within `bytes`. The
// cast to an unsigned byte matters where char is signed: a byte such as 0x80 would otherwise be
// sign-extended and overwrite the higher bits.
std::uint32_t get_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Takes a client frame apart: type in the high half of byte 1 and flags in the low half, sequence
// in bytes 4 to 7, payload size in bytes 8 to 11, payload from byte 12. A sequence of ff ff ff fe
// comes out as -2. A payload shorter than its stated size is cut off by substr and then makes
// gunzip throw.
VolcengineClientFrame decode(std::string_view frame) {
  if (frame.size() < 12) throw std::runtime_error("fake Volcengine: a client frame is shorter than 12 bytes");
  const auto type_and_flags = static_cast<std::uint8_t>(frame[1]);
  const std::uint32_t size = get_u32(frame, 8);
  return {type_and_flags >> 4, type_and_flags & 0x0f, static_cast<std::int32_t>(get_u32(frame, 4)),
          gunzip(frame.substr(12, size))};
}

// A full server response (type 9) carrying the header sequence number.
std::string response_frame(std::int32_t sequence, bool last, const std::string& json) {
  // Byte 1 is 0x91 for an ordinary response and 0x93 for the last one. The brace list makes a
  // string of exactly four bytes, its closing zero included.
  std::string frame{0x11, static_cast<char>(0x90 | 0x1 | (last ? 0x2 : 0)), 0x11, 0x00};
  put_u32(frame, static_cast<std::uint32_t>(sequence));
  const std::string payload = gzip(json);
  put_u32(frame, static_cast<std::uint32_t>(payload.size()));
  return frame + payload;
}

// Differs from a response frame in its type (15, the high half of 0xf0) and in carrying the error
// code where the sequence number would be.
std::string error_frame(std::int32_t code, const std::string& message) {
  std::string frame{0x11, static_cast<char>(0xf0), 0x11, 0x00};
  put_u32(frame, static_cast<std::uint32_t>(code));
  const std::string payload = gzip("{\"message\":\"" + message + "\"}");
  put_u32(frame, static_cast<std::uint32_t>(payload.size()));
  return frame + payload;
}

// `text` is put in twice without JSON escaping, so callers pass text that needs none.
std::string result_json(std::string_view text, bool definite) {
  return "{\"code\":20000000,\"message\":\"OK\",\"result\":{\"text\":\"" + std::string(text) +
         "\",\"utterances\":[{\"text\":\"" + std::string(text) + "\",\"definite\":" + (definite ? "true" : "false") +
         "}]}}";
}

}  // namespace

struct FakeVolcengineServer::Impl {
  explicit Impl(FakeVolcengineOptions chosen) : options(std::move(chosen)), server(script()) {}

  WsScript script() {
    WsScript script;
    script.answer = [this](std::string_view, const HttpHeaders&) {
      // The count runs over the whole life of the server, not per connection. With one silent and
      // two refused handshakes, number 0 gets no answer, 1 and 2 get the refusal, and from 3 on
      // the upgrade goes through.
      std::lock_guard lock(mutex);
      const int handshake = handshakes_seen++;
      if (handshake < options.silent_handshakes) return WsHandshakeAnswer{.silent = true};
      if (handshake < options.silent_handshakes + options.refused_handshakes) {
        return WsHandshakeAnswer{options.refusal_status, options.refusal_headers, options.refusal_body};
      }
      return WsHandshakeAnswer{};
    };
    script.serve = [this](WsPeer& peer) { return serve(peer); };
    return script;
  }

  // Serves one connection until receive() yields no message. Whether a packet is the last one is
  // read from its sequence number, not from its flags.
  asio::awaitable<void> serve(WsPeer& peer) {
    std::string heard;
    for (;;) {
      std::optional<WebSocketMessage> message = co_await peer.receive();
      if (!message) co_return;
      if (message->kind != WebSocketMessage::Kind::binary) continue;
      VolcengineClientFrame frame = decode(message->data);
      {
        // The lock has a scope of its own so that it is released before the sends below, where the
        // coroutine may be suspended.
        std::lock_guard lock(mutex);
        received.push_back(frame);
      }
      // The reply repeats the sequence number of the request. After an error frame the loop goes
      // on reading, so later frames are still recorded.
      if (frame.message_type == 1) {
        const std::string reply = options.config_error
                                      ? error_frame(options.config_error->first, options.config_error->second)
                                      : response_frame(frame.sequence, false, "{\"code\":20000000,\"message\":\"OK\"}");
        co_await peer.send(WebSocketMessage::binary_message(reply));
      } else if (frame.sequence > 0) {
        heard = "…";
        co_await peer.send(WebSocketMessage::binary_message(response_frame(frame.sequence, false, result_json(heard, false))));
      } else if (options.answers_last_packet) {
        co_await peer.send(
            WebSocketMessage::binary_message(response_frame(frame.sequence, true, result_json(options.final_text, true))));
      }
    }
  }

  FakeVolcengineOptions options;
  mutable std::mutex mutex;
  int handshakes_seen = 0;
  std::vector<VolcengineClientFrame> received;
  // Declared last, so it is built after the state its callbacks use and destroyed before it.
  WsTestServer server;
};

FakeVolcengineServer::FakeVolcengineServer(FakeVolcengineOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}
FakeVolcengineServer::~FakeVolcengineServer() = default;

std::uint16_t FakeVolcengineServer::port() const { return impl_->server.port(); }
std::string FakeVolcengineServer::endpoint() const { return "ws://127.0.0.1:" + std::to_string(port()); }
std::vector<HttpHeaders> FakeVolcengineServer::handshakes() const { return impl_->server.handshakes(); }
std::vector<std::string> FakeVolcengineServer::targets() const { return impl_->server.targets(); }

std::vector<VolcengineClientFrame> FakeVolcengineServer::frames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

}  // namespace orvane::test
