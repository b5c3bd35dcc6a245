/*
 * Drives the capture thread through a bounded command channel and shares the receiver slot, the
 * binding and the finished flag with it. Both start operations and stop_streaming go through
 * request, which waits for the thread's reply; the other commands go through send and report only
 * whether they were queued. spawn_audio_thread connects the channel and the shared state before
 * the thread begins, and the destructor ends it by sending Shutdown or dropping the sender, then
 * joining.
 */
#include "audio/capture/audio_thread.h"

#include "audio/capture/capture_worker.h"
#include "audio/devices/resolution.h"
#include "audio/log_targets.h"
#include "core/runtime/thread_name.h"
#include "core/runtime/thread_rules.h"
#include "log/log.h"

namespace orvane::audio {
namespace {
constexpr auto kReplyTimeout = std::chrono::seconds(5);

}  // namespace

AudioThread::~AudioThread() {
  // Without its sender the thread ends once it has served what is queued, so
  // a full queue cannot hold the shutdown up.
  if (!commands_.try_send(command::Shutdown{})) commands_ = {};
  // False when std::thread could not be created in spawn_audio_thread; joining then would throw.
  if (!thread_.joinable()) return;
  core::runtime::check_blocking_allowed("waiting for the audio capture thread to end",
                                        "drop the last handle on the blocking pool (release_audio_thread)");
  thread_.join();
}

// Never waits for room: ten queued commands mean the thread is stuck, and the
// caller may be a task or the hook thread.
Result<void> AudioThread::send(AudioThreadCommand command) {
  if (auto sent = commands_.try_send(std::move(command)); !sent) return fail(std::string(describe(sent.error())));
  return {};
}

// The reply sender travels inside the command, and kReplyTimeout applies to each of the two waits
// separately. A timeout on the reply does not withdraw the queued command: the thread may still
// carry it out after the caller was told it is unresponsive.
template <class Command>
Result<void> AudioThread::request(std::string_view unresponsive_text) {
  auto [reply, answer] = core::runtime::oneshot<Result<void>>();
  // A queue that stays full for the whole wait is a stuck thread too.
  if (auto sent = commands_.send_timeout(Command{std::move(reply)}, kReplyTimeout); !sent) {
    return fail(std::string(sent.error() == core::runtime::SendError::timed_out ? unresponsive_text
                                                                                : describe(sent.error())));
  }
  auto received = answer.recv_timeout(kReplyTimeout);
  if (!received) return fail(std::string(unresponsive_text));
  return *received;
}

Result<void> AudioThread::start_recording() { return request<command::StartRecording>("AudioThread unresponsive"); }
Result<void> AudioThread::start_streaming() { return request<command::StartStreaming>("AudioThread unresponsive"); }
Result<void> AudioThread::stop_streaming() {
  return request<command::StopStreaming>("AudioThread unresponsive while stopping streaming");
}
Result<void> AudioThread::stop_recording() { return send(command::StopRecording{}); }
Result<void> AudioThread::switch_device(std::optional<std::string> selection) {
  return send(command::SwitchDevice{std::move(selection)});
}
Result<void> AudioThread::force_rebind_if_idle(std::string reason) {
  return send(command::ForceRebindIfIdle{std::move(reason)});
}
Result<void> AudioThread::start_volume_monitoring(std::shared_ptr<AudioApp> app, std::string device_id) {
  return send(command::StartVolumeMonitoring{std::move(app), std::move(device_id)});
}
Result<void> AudioThread::stop_volume_monitoring() { return send(command::StopVolumeMonitoring{}); }

// The copy is made under the lock because the slot is handed to the capture thread as well.
std::optional<AudioReceiver> AudioThread::audio_receiver() const {
  std::lock_guard lock(*receiver_mutex_);
  return *receiver_slot_;
}

Result<std::unique_ptr<AudioThread>> spawn_audio_thread(CaptureContext context, std::optional<std::string> selection) {
  // A fixed selection skips this check, so a named device that is absent does not fail here.
  if (selection_mode(selection) != DeviceSelectionMode::Fixed && !context.host->default_input()) {
    return fail("No input device available");
  }
  std::unique_ptr<AudioThread> handle(new AudioThread());
  // Set before the thread starts, so the worker finds the selection in the binding from its first
  // read.
  handle->binding_->set_selection(selection);
  auto [commands, command_receiver] = core::runtime::bounded_channel<AudioThreadCommand>(kCommandChannelCapacity);
  handle->commands_ = std::move(commands);
  WorkerLinks links{std::move(command_receiver), handle->receiver_mutex_, handle->receiver_slot_, handle->binding_};
  try {
    handle->thread_ = std::thread([context = std::move(context), links = std::move(links),
                                   finished = handle->finished_]() mutable {
      core::runtime::set_current_thread_name("audio-recorder");
      if (auto ended = audio_thread_main(std::move(context), std::move(links)); !ended) {
        log::error(kAudioThreadLog, "[Audio] Thread error: {}", ended.error());
      }
      // Stored after an error and after a normal end alike, so is_finished does not tell them
      // apart; only the log line does.
      finished->store(true);
    });
  } catch (const std::system_error& error) {
    return fail(error.what());
  }
  return handle;
}

}  // namespace orvane::audio
