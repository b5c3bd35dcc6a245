#pragma once
// A scripted stand-in for Soniox's realtime speech service on 127.0.0.1. It
// takes the configuration message, answers each binary audio frame with a
// non-final token, and "finalize" with the final text as final tokens and
// "<fin>". Options make it refuse the handshake, send an error message, or
// close the connection after some audio.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

struct FakeSonioxOptions {
  std::string final_text = "你好，Soniox";
  // Every handshake gets this status instead of the upgrade.
  std::optional<std::uint16_t> refusal_status{};
  // Sent instead of the token answer once this many audio frames arrived
  // (0: right after the configuration).
  std::optional<int> error_after_audio_frames{};
  std::string error_json = R"({"error_code":401,"error_type":"unauthorized","error_message":"Invalid API key","request_id":"r1"})";
  // The server closes the connection once this many audio frames arrived.
  std::optional<int> close_after_audio_frames{};
};

class FakeSonioxServer {
 public:
  explicit FakeSonioxServer(FakeSonioxOptions options = {});
  ~FakeSonioxServer();
  FakeSonioxServer(const FakeSonioxServer&) = delete;
  FakeSonioxServer& operator=(const FakeSonioxServer&) = delete;

  // "ws://127.0.0.1:<port>/transcribe-websocket": the endpoint setting that reaches it.
  std::string endpoint() const;
  std::vector<HttpHeaders> handshakes() const;
  // The first text message of each connection.
  std::vector<std::string> configs() const;
  // Every later text message, in order ("{\"type\":\"keepalive\"}", "{\"type\":\"finalize\"}", "").
  std::vector<std::string> texts() const;
  // The byte count of every binary frame, in order.
  std::vector<std::size_t> audio_frames() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::test
