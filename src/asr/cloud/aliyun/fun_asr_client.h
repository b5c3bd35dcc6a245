#pragma once
// Aliyun's Fun-ASR realtime service over DashScope's WebSocket inference
// API: the task start (temporary hotword vocabulary, handshake, run-task,
// the wait for "task-started") and the AsrStream it returns, which sends
// raw PCM in binary frames, ends the audio with finish-task and joins the
// ended sentences into the final text at "task-finished".
//
// Runs on the caller's task; the operations of one client never overlap.
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asr/asr_stream.h"
#include "asr/cloud/aliyun/fun_asr_messages.h"
#include "asr/cloud/aliyun/fun_asr_vocabulary.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "core/result.h"
#include "net/ws/ws_connector.h"

namespace orvane::asr::cloud {

// The run-task message; `parameters.vocabulary_id` only for a non-blank id.
nlohmann::json build_fun_asr_run_task(const std::string& task_id, const std::string& model,
                                      const std::optional<std::string>& vocabulary_id);
// The finish-task message.
nlohmann::json build_fun_asr_finish_task(const std::string& task_id);

// "event=<header.event or unknown> bytes=<n>", or "event=unparseable bytes=<n>".
std::string fun_asr_event_summary(std::string_view text);

class AliyunFunAsrClient final : public AsrStream {
 public:
  AliyunFunAsrClient(std::unique_ptr<RealtimeSocket> socket, std::string task_id, std::string model,
                     FunAsrVocabulary vocabulary);

  boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override;
  boost::asio::awaitable<Result<void>> finish_audio() override;
  boost::asio::awaitable<AsrOutcome> receive_final_text() override;
  // Close frame (unless the socket is known gone), then the vocabulary's deletion. Never fails.
  boost::asio::awaitable<Result<void>> close() override;

  const std::string& task_id() const { return task_id_; }

  // Connect steps: run-task, the wait for "task-started" (a ping is answered
  // and the wait reads on), and the vocabulary's deletion when the start fails.
  boost::asio::awaitable<Result<void>> send_run_task(const std::optional<std::string>& vocabulary_id);
  boost::asio::awaitable<Result<void>> wait_for_fun_asr_task_started();
  boost::asio::awaitable<void> release_vocabulary();

 private:
  std::unique_ptr<RealtimeSocket> socket_;
  std::string task_id_;
  std::string model_;
  FunAsrVocabulary vocabulary_;
  std::string final_text_;
  std::string partial_text_;
  bool closed_ = false;
};

struct FunAsrConnect {
  std::string api_key{};
  std::string endpoint{};  // empty when not configured
  std::string model{};
  std::vector<std::string> hotwords{};
  DashScopeRest rest{};
  net::WsConnectSettings network{};
};

// A started client, or the user's message; one attempt, no retry.
boost::asio::awaitable<Result<std::unique_ptr<AliyunFunAsrClient>>> aliyun_fun_asr_connect(FunAsrConnect connect);

}  // namespace orvane::asr::cloud
