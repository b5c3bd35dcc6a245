#pragma once
// The handle of the capture thread "audio-recorder". The thread alone opens,
// plays, pauses, rebuilds and releases the input stream; the rest of the
// system drives it through commands on a channel of 10. At most one exists
// at a time (the application state's `audio_thread` slot). Any thread may
// use the handle; the waiting operations block for up to 5 s, the others
// never wait. Dropping the last handle waits for the thread to end: do it
// where blocking is allowed (recording's release_audio_thread from a task).
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "audio/capture/capture_state.h"
#include "audio/capture/duration_watchdog.h"
#include "audio/devices/auto_select.h"
#include "config/state/shared_cells.h"
#include "core/result.h"
#include "core/runtime/oneshot.h"

namespace orvane::audio {

// What the capture thread works with.
struct CaptureContext {
  std::shared_ptr<AudioHost> host;
  std::shared_ptr<DeviceCache> cache;
  std::shared_ptr<AudioApp> app;  // the application handle; null when not set
  const core::Clock* clock = &core::system_clock();  // volume pacing, rebind cooldown
  WatchdogTiming watchdog;
};

using CommandReply = core::runtime::OneshotSender<Result<void>>;

namespace command {
struct StartRecording { CommandReply reply; };
struct StartStreaming { CommandReply reply; };
struct StopRecording {};
struct StopStreaming { CommandReply reply; };
struct SwitchDevice { std::optional<std::string> selection; };
struct Shutdown {};
struct StartVolumeMonitoring { std::shared_ptr<AudioApp> app; std::string device_id; };
struct StopVolumeMonitoring {};
struct ForceRebindIfIdle { std::string reason; };
}  // namespace command

using AudioThreadCommand =
    std::variant<command::StartRecording, command::StartStreaming, command::StopRecording, command::StopStreaming,
                 command::SwitchDevice, command::Shutdown, command::StartVolumeMonitoring,
                 command::StopVolumeMonitoring, command::ForceRebindIfIdle>;

inline constexpr std::size_t kCommandChannelCapacity = 10;

class AudioThread {
 public:
  // Sends Shutdown and waits for the thread to end; not on a thread that must not block.
  ~AudioThread();
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  // Wait at most 5 s for the thread's reply.
  Result<void> start_recording();
  Result<void> start_streaming();
  Result<void> stop_streaming();
  // Do not wait; fail only when the command cannot be sent (the thread has
  // ended, or ten commands are still queued).
  Result<void> stop_recording();
  Result<void> switch_device(std::optional<std::string> selection);
  Result<void> force_rebind_if_idle(std::string reason);
  Result<void> start_volume_monitoring(std::shared_ptr<AudioApp> app, std::string device_id);
  Result<void> stop_volume_monitoring();

  // The receiver of the current audio channel; none before the first start.
  std::optional<AudioReceiver> audio_receiver() const;
  bool is_finished() const { return finished_->load(); }

  std::optional<std::string> device_selection() const { return binding_->selection(); }
  bool needs_rebind() const { return binding_->needs_rebind.load(); }
  bool is_bluetooth() const { return binding_->is_bluetooth.load(); }
  // Shared with the topology watcher, which reads the hashes and sets `needs_rebind`.
  std::shared_ptr<ThreadBinding> binding() const { return binding_; }

 private:
  friend Result<std::unique_ptr<AudioThread>> spawn_audio_thread(CaptureContext context,
                                                                 std::optional<std::string> selection);
  AudioThread() = default;

  Result<void> send(AudioThreadCommand command);
  template <class Command>
  Result<void> request(std::string_view unresponsive_text);

  core::runtime::Sender<AudioThreadCommand> commands_;
  std::shared_ptr<std::mutex> receiver_mutex_ = std::make_shared<std::mutex>();
  std::shared_ptr<std::optional<AudioReceiver>> receiver_slot_ = std::make_shared<std::optional<AudioReceiver>>();
  std::shared_ptr<ThreadBinding> binding_ = std::make_shared<ThreadBinding>();
  std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

// Fails with "No input device available" when a dynamic selection finds no
// default input. Returns at once: a device that cannot be opened shows later
// as a finished thread.
Result<std::unique_ptr<AudioThread>> spawn_audio_thread(CaptureContext context, std::optional<std::string> selection);

// The application state's `audio_thread`. The last reference to a thread shuts it down.
using AudioThreadSlot = config::Slot<std::shared_ptr<AudioThread>>;

}  // namespace orvane::audio
