#pragma once
// A scripted stand-in for ElevenLabs' speech-to-text on 127.0.0.1: the
// realtime WebSocket service (session_started, a partial transcript for
// each chunk, the committed transcript for the chunk that commits) and the
// batch HTTP service (a JSON answer to the multipart upload). Options make
// it refuse the handshake, send an error message, or close after some chunks.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

struct FakeElevenLabsOptions {
  std::string final_text = "你好，ElevenLabs";
  std::optional<std::uint16_t> refusal_status{};
  // Sent instead of the answer to this many chunks.
  std::optional<int> error_after_chunks{};
  std::string error_json = R"({"message_type":"rate_limited","message":"Too many requests"})";
  std::optional<int> close_after_chunks{};
  // The batch service's reply to the upload.
  HttpReply batch_reply = HttpReply::json(R"({"text":"你好，ElevenLabs batch","language_code":"zh"})");
};

// One audio message received, its fields read.
struct ElevenLabsChunk {
  std::size_t audio_bytes = 0;  // after Base64 decoding
  int sample_rate = 0;
  bool commit = false;
};

class FakeElevenLabsServer {
 public:
  explicit FakeElevenLabsServer(FakeElevenLabsOptions options = {});
  ~FakeElevenLabsServer();
  FakeElevenLabsServer(const FakeElevenLabsServer&) = delete;
  FakeElevenLabsServer& operator=(const FakeElevenLabsServer&) = delete;

  // "ws://127.0.0.1:<port>/v1/speech-to-text/realtime": the realtime service.
  std::string endpoint() const;
  // The same path on the HTTP server, whose batch address it becomes.
  std::string batch_endpoint() const;
  std::vector<HttpHeaders> handshakes() const;
  std::vector<std::string> targets() const;
  std::vector<ElevenLabsChunk> chunks() const;
  std::vector<RecordedRequest> batch_requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::test
