#pragma once
// A scripted stand-in for OpenAI's realtime API in transcription mode on
// 127.0.0.1: "session.created" on connect, "session.updated" for the
// configuration, a transcription delta for each appended chunk, and the
// completed transcription for the commit. Options make it refuse the
// handshake, answer an event with an error, or close after some chunks.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

struct FakeOpenAiRealtimeOptions {
  std::string final_text = "你好，OpenAI";
  std::optional<std::uint16_t> refusal_status{};
  // The configuration is answered with this error event instead of "session.updated".
  std::optional<std::string> setup_error{};
  // Sent instead of the answer to this many appended chunks.
  std::optional<int> error_after_chunks{};
  std::string error_json =
      R"({"type":"error","error":{"type":"invalid_request_error","code":"invalid_value","message":"Invalid language"}})";
  std::optional<int> close_after_chunks{};
};

class FakeOpenAiRealtimeServer {
 public:
  explicit FakeOpenAiRealtimeServer(FakeOpenAiRealtimeOptions options = {});
  ~FakeOpenAiRealtimeServer();
  FakeOpenAiRealtimeServer(const FakeOpenAiRealtimeServer&) = delete;
  FakeOpenAiRealtimeServer& operator=(const FakeOpenAiRealtimeServer&) = delete;

  // "ws://127.0.0.1:<port>/v1/realtime".
  std::string endpoint() const;
  std::vector<HttpHeaders> handshakes() const;
  std::vector<std::string> targets() const;
  // Every event received, as sent.
  std::vector<std::string> events() const;
  // The byte count of each appended chunk, after Base64 decoding.
  std::vector<std::size_t> appended() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::test
