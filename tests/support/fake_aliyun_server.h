#pragma once
// A scripted stand-in for Aliyun DashScope speech on 127.0.0.1: the Qwen
// realtime WebSocket service (path "/api-ws/v1/realtime"), the Fun-ASR
// realtime task service (path "/api-ws/v1/inference/"), and on a second,
// HTTP port the REST API of the hotword vocabulary, which counts creations
// and deletions, and of Fun-ASR Flash, whose replies the test scripts.
//
// Qwen realtime: "session.created" on connect, "session.updated" after
// "session.update"; the appended audio is decoded and kept; after
// "session.finish" the completed transcriptions, then "session.finished".
// Fun-ASR: after run-task (optionally a ping first) "task-started", or the
// start option's other outcome; binary audio is kept, each audio frame gets
// an unfinished sentence; after finish-task the ended sentences, then
// "task-finished".
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

enum class FunAsrStart {
  started,           // "task-started"
  ping_then_started, // a ping with payload "keepalive", then "task-started"
  failed,            // "task-failed" with `task_failure`
  dropped,           // the connection is dropped without a close frame
  silent,            // nothing is ever sent
};

struct FakeAliyunOptions {
  std::vector<std::string> transcripts = {"你好，", "阿里云"};  // completed transcriptions / ended sentences
  FunAsrStart fun_asr_start = FunAsrStart::started;
  std::pair<std::string, std::string> task_failure = {"InvalidParameter", "bad task"};
  // The first `traffic_limited_sessions` sessions of either kind report the
  // input traffic limit at their first audio ("task-failed" or an "error" event).
  int traffic_limited_sessions = 0;
  // Fun-ASR: the connection is dropped at the first audio frame.
  bool drop_at_first_audio = false;
  // The vocabulary creation answers this status (200: {"output":{"vocabulary_id":"vocab-<n>"}}).
  int vocabulary_create_status = 200;
};

// What one WebSocket connection received.
struct AliyunSession {
  std::string target{};
  std::vector<std::string> texts{};  // every text message, in order
  std::string audio{};               // PCM bytes (Base64-decoded for Qwen)
  std::size_t audio_frames = 0;
};

class FakeAliyunServer {
 public:
  explicit FakeAliyunServer(FakeAliyunOptions options = {});
  ~FakeAliyunServer();
  FakeAliyunServer(const FakeAliyunServer&) = delete;
  FakeAliyunServer& operator=(const FakeAliyunServer&) = delete;

  // "ws://127.0.0.1:<port>/api-ws/v1/realtime" and ".../api-ws/v1/inference/".
  std::string qwen_url() const;
  std::string fun_asr_url() const;
  // "http://127.0.0.1:<port>": the REST base of the vocabulary and Flash requests.
  std::string rest_base() const;
  // Flash replies: script POST "/api/v1/services/aigc/multimodal-generation/generation".
  HttpTestServer& http();

  int vocabulary_creations() const;
  int vocabulary_deletions() const;
  std::vector<std::string> deleted_vocabularies() const;
  std::vector<HttpHeaders> handshakes() const;
  std::vector<AliyunSession> sessions() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::test
