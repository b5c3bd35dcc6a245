#pragma once
// A scripted stand-in for Volcengine's streaming speech service on
// 127.0.0.1, speaking its binary frame protocol (gzip-compressed JSON). It
// acknowledges the configuration request, answers each audio packet with an
// interim result, and the last packet (negated sequence number) with the
// final text in a last-package frame. Options make it refuse or hold
// handshakes, refuse the configuration with an error frame, or never answer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

struct FakeVolcengineOptions {
  std::string final_text = "你好，Orvane";
  // The first `refused_handshakes` handshakes get this reply instead of the upgrade.
  int refused_handshakes = 0;
  std::uint16_t refusal_status = 401;
  HttpHeaders refusal_headers{};
  std::string refusal_body{};
  // The first `silent_handshakes` handshakes are never answered.
  int silent_handshakes = 0;
  // The configuration is answered with this error frame (code, message) instead of an acknowledgement.
  std::optional<std::pair<std::int32_t, std::string>> config_error{};
  // false: nothing is sent after the last packet.
  bool answers_last_packet = true;
};

// One frame the client sent, decoded.
struct VolcengineClientFrame {
  int message_type = 0;      // 1 configuration, 2 audio
  int flags = 0;             // 1 sequence follows, 2 last packet
  std::int32_t sequence = 0;
  std::string payload{};     // decompressed
};

class FakeVolcengineServer {
 public:
  explicit FakeVolcengineServer(FakeVolcengineOptions options = {});
  ~FakeVolcengineServer();
  FakeVolcengineServer(const FakeVolcengineServer&) = delete;
  FakeVolcengineServer& operator=(const FakeVolcengineServer&) = delete;

  std::uint16_t port() const;
  // "ws://127.0.0.1:<port>": the endpoint setting that reaches it.
  std::string endpoint() const;
  std::vector<HttpHeaders> handshakes() const;
  std::vector<std::string> targets() const;
  // Every frame received, in order, across connections.
  std::vector<VolcengineClientFrame> frames() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::test
