#pragma once
// A stand-in for the account's member speech service on 127.0.0.1: the token
// endpoint (plain HTTP, the account service's base address) and the
// recognition socket (TLS with a test CA, since the client only speaks wss).
// The socket sends "connected", answers the configuration with the chosen
// readiness ("ready", or "buffering_ready" then "ready" after the first
// audio frame) and answers {"type":"end"} with the scripted results.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

struct FakeMemberSpeechOptions {
  // Token answer: with a status other than 200 the body is `token_error_body`.
  int token_status = 200;
  std::string token_error_body{};
  std::optional<std::string> trace_id = "trace-1";
  // The "wsUrl" of the token answer; none: the fake's own socket address.
  std::optional<std::string> ws_url{};
  std::string readiness = "ready";  // or "buffering_ready"
  // Sent in order after {"type":"end"}; each a JSON text.
  std::vector<std::string> results = {
      R"({"type":"result","isFinal":false,"text":"你好"})",
      R"({"type":"result","isFinal":true,"text":"你好，Orvane。","originalText":"你好 orvane","correctedText":"你好，Orvane。","timings":{"modelMs":120}})"};
};

// What the socket received on one connection, in order.
struct MemberSocketLog {
  std::string config{};                  // the configuration text
  std::vector<std::size_t> audio_frames{};  // sizes of the binary frames
  // Events in arrival order: "config", "audio:<bytes>", "end", and "ready-sent"
  // when the fake sent "ready" after buffering.
  std::vector<std::string> events{};
};

class FakeMemberSpeechServer {
 public:
  explicit FakeMemberSpeechServer(FakeMemberSpeechOptions options = {});
  ~FakeMemberSpeechServer();
  FakeMemberSpeechServer(const FakeMemberSpeechServer&) = delete;
  FakeMemberSpeechServer& operator=(const FakeMemberSpeechServer&) = delete;

  // "http://127.0.0.1:<port>": the account service's base address.
  std::string account_base_url() const;
  // "wss://localhost:<port>/v1/speech/ws".
  std::string socket_url() const;
  // PEM file of the CA that signed the socket's certificate.
  std::filesystem::path ca_file() const;

  std::vector<RecordedRequest> token_requests() const;
  std::vector<std::string> socket_targets() const;
  std::vector<MemberSocketLog> sockets() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::test
