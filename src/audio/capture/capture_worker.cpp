/*
 * Runs the capture thread: one loop takes commands in turn and applies them to a single input
 * stream, while the stream's callbacks fill the shared buffer or channel on another thread. A
 * start opens a new channel, empties the buffer, rebuilds the stream if `needs_rebind` is set and
 * then plays it; a stop first drains the stream, then lowers the flags and sends what the buffer
 * holds. Device changes resolve a selection again and replace the stream together with its name
 * and Bluetooth flag. `needs_rebind` carries a failed or second-choice binding over to the next
 * start, which tries again.
 */
#include "audio/capture/capture_worker.h"

#include <nlohmann/json.hpp>

#include <thread>

#include "audio/audio_app.h"
#include "audio/capture/input_stream.h"
#include "audio/capture/level_check.h"
#include "audio/devices/device_names.h"
#include "audio/log_targets.h"
#include "log/log.h"

namespace orvane::audio {
namespace {
// Counted from the last successful forced rebind: after one at 20 s, a request at 26 s is skipped
// and one at 30 s goes ahead.
constexpr auto kForcedRebindCooldown = std::chrono::seconds(10);
constexpr auto kFinalChunkTimeout = std::chrono::seconds(1);
constexpr int kPlayAttempts = 3;

long long millis_since(const core::Clock& clock, std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now_monotonic() - since).count();
}

// A stream with the resolution it was built from. They are replaced as one, so the name, Bluetooth
// flag and hashes taken from `device` describe the stream in use.
struct BoundStream {
  std::unique_ptr<InputStream> stream;
  ResolvedInputDevice device;
};

// The handlers run one after another on the capture thread, so `current_` and
// `last_forced_rebind_` need no lock; the callbacks work through `shared_`. `run` fills `current_`
// before it serves the first command, so the handlers use the stream without a null check.
class CaptureWorker {
 public:
  CaptureWorker(CaptureContext context, WorkerLinks links)
      : context_(std::move(context)), links_(std::move(links)), shared_(std::make_shared<CaptureShared>()) {
    shared_->binding = links_.binding;
    shared_->app = context_.app;
    shared_->clock = context_.clock;
  }

  // A setup error ends the thread and becomes its result. Once the loop runs, a failed command no
  // longer ends it.
  Result<void> run() {
    auto resolved = resolve(links_.binding->selection());
    if (!resolved) return std::unexpected(resolved.error());
    binding().is_bluetooth = is_bluetooth_input_device(resolved->device);
    // A fallback is not the device that was asked for, so its hashes stay unpublished and the
    // first start resolves the selection again.
    if (resolved->is_fallback) {
      binding().needs_rebind = true;
    } else {
      publish_binding(binding().selection(), *resolved);
    }
    const auto& config = resolved->config;
    log::info(kAudioThreadLog, "[Audio] Recording with: {}, {}Hz, {}", resolved->display_name, config.sample_rate,
              config.channels == 1 ? std::string("mono") : fmt::format("{} channels", config.channels));
    // 14,400,000 samples of 2 bytes take 28.8 MB. As long as the vector keeps this storage, a
    // batch recording grows without reallocating inside the audio callback.
    shared_->recording_buffer.reserve(kMaxRecordingSamples);
    auto [sender, first_receiver] = core::runtime::bounded_channel<AudioChunk>(kAudioChannelCapacity);
    // Stored before any command is served, because StopRecording uses the sender without a null
    // check.
    shared_->audio_sender.store(std::make_shared<const AudioSender>(std::move(sender)));
    first_receiver_ = std::move(first_receiver);

    auto stream = build_input_stream(*context_.host, *resolved, shared_);
    if (!stream) return std::unexpected(stream.error());
    // The stream idles until a start or volume monitoring plays it.
    if (auto paused = (*stream)->pause(); !paused) return paused;
    current_ = BoundStream{std::move(*stream), std::move(*resolved)};
    current_device_name_ = current_.device.name;

    while (true) {
      auto next = links_.commands.recv();
      // An empty result means that every command handle is gone, which ends the loop just as
      // Shutdown does.
      if (!next || std::holds_alternative<command::Shutdown>(*next)) break;
      std::visit([this](auto& command) { handle(command); }, *next);
    }
    shutdown();
    return {};
  }

 private:
  ThreadBinding& binding() { return *links_.binding; }
  DeviceEnvironment environment() const { return {*context_.host, *context_.cache, context_.app.get()}; }
  Result<ResolvedInputDevice> resolve(const std::optional<std::string>& selection) {
    return resolve_input_device(environment(), selection);
  }
  // Back to the cache's initial value, so nothing the conversion remembered about the previous
  // stream carries over to the next.
  void reset_channel_mode() { shared_->channel_mode_cache.store(0, std::memory_order_relaxed); }

  // Leaves at most one of the two values in use and zeroes the other, so going from automatic to
  // following the system does not leave an old topology hash behind. A fixed device depends on
  // neither.
  void publish_binding(const std::optional<std::string>& selection, const ResolvedInputDevice& device) {
    switch (selection_mode(selection)) {
      case DeviceSelectionMode::Automatic:
        binding().bound_topology_hash = device.topology_hash;
        binding().bound_default_fingerprint = 0;
        break;
      case DeviceSelectionMode::FollowSystem:
        binding().bound_topology_hash = 0;
        binding().bound_default_fingerprint = device.default_fingerprint;
        break;
      case DeviceSelectionMode::Fixed:
        binding().bound_topology_hash = 0;
        binding().bound_default_fingerprint = 0;
        break;
    }
  }

  Result<BoundStream> rebuild_stream(const std::optional<std::string>& selection) {
    // Set before anything can fail, so an early return leaves the request standing. The flag is
    // cleared later, and only for a device that is not a fallback.
    binding().needs_rebind = true;
    auto resolved = resolve(selection);
    if (!resolved) return std::unexpected(resolved.error());
    auto stream = build_input_stream(*context_.host, *resolved, shared_);
    if (!stream) return std::unexpected(stream.error());
    return BoundStream{std::move(*stream), std::move(*resolved)};
  }

  // The old stream is released; hashes are published only for a binding
  // that honours the wanted device.
  void adopt(BoundStream rebuilt) {
    current_ = std::move(rebuilt);
    binding().is_bluetooth = is_bluetooth_input_device(current_.device.device);
    current_device_name_ = current_.device.name;
    if (!current_.device.is_fallback) {
      publish_binding(binding().selection(), current_.device);
      binding().needs_rebind = false;
    }
    reset_channel_mode();
  }

  // A new channel for each start keeps unread chunks of an earlier capture out of this one. The
  // receiver is in its slot before `start_capture` replies, so a caller that waits for the reply
  // finds it there.
  void new_audio_channel() {
    auto [sender, receiver] = core::runtime::bounded_channel<AudioChunk>(kAudioChannelCapacity);
    shared_->audio_sender.store(std::make_shared<const AudioSender>(std::move(sender)));
    std::lock_guard lock(*links_.receiver_mutex);
    *links_.receiver_slot = std::move(receiver);
  }

  // A failure here does not end the start: the current stream and its binding stay, `needs_rebind`
  // remains set, and `play()` decides.
  void pre_activation_rebuild(bool streaming) {
    const auto selection = binding().selection();
    if (streaming) {
      log::info(kAudioThreadLog, "[Audio] Pre-activation rebuild for streaming (device was invalidated), requested: {}",
                selection_debug(selection));
    } else {
      log::info(kAudioThreadLog, "[Audio] Pre-activation rebuild (device was invalidated), requested: {}",
                selection_debug(selection));
    }
    auto rebuilt = rebuild_stream(selection);
    if (!rebuilt) {
      log::warn(kAudioThreadLog, "[Audio] Pre-activation rebuild failed: {}, will try play() with existing stream",
                rebuilt.error());
      return;
    }
    adopt(std::move(*rebuilt));
    log::info(kAudioThreadLog, "[Audio] Pre-activation rebuild successful: {}", current_device_name_);
  }

  // The thread is detached, so it holds its own references to the shared state and the
  // application; the flag it polls stays valid even after the worker is gone.
  void start_watchdog() {
    std::thread([shared = shared_, app = context_.app, timing = context_.watchdog] {
      recording_duration_watchdog(shared->capturing, app.get(), timing);
    }).detach();
  }

  // StartRecording and StartStreaming: new channel, empty buffer, play with
  // up to three attempts and a rebuild between them.
  void start_capture(CommandReply reply, bool streaming) {
    // `t0` times the whole command, `t1` only what follows the rebuild check.
    const auto t0 = context_.clock->now_monotonic();
    if (!streaming) shared_->streaming = false;
    new_audio_channel();
    {
      std::lock_guard lock(shared_->buffer_mutex);
      shared_->recording_buffer.clear();
    }
    if (binding().needs_rebind) pre_activation_rebuild(streaming);
    if (!streaming) {
      log::info(kAudioThreadLog, "[Audio] Start pre-rebuild check: {}ms, needs_rebind={}", millis_since(*context_.clock, t0),
                binding().needs_rebind.load());
    }
    const auto t1 = context_.clock->now_monotonic();
    // Capturing before the stream plays: what the layer hands over while the
    // start still waits for its answer is already this recording's audio.
    if (streaming) shared_->streaming = true;
    // Raised after `streaming` has its value, so a callback that sees this flag also sees the mode
    // and sends the first samples down the right path.
    shared_->capturing = true;
    // A failed play leads to a rebuild, and a failed rebuild ends the start at once. Only attempts
    // 1 and 2 are followed by a wait, so three failures add 200 ms of sleep.
    for (int attempt = 1; attempt <= kPlayAttempts; ++attempt) {
      auto played = current_.stream->play();
      if (played) {
        if (streaming) {
          (void)std::move(reply).send(Result<void>{});
          log::debug(kAudioThreadLog, "[Audio] Started streaming mode");
        } else {
          log::info(kAudioThreadLog, "[Audio] stream.play() ok: {}ms (attempt {})", millis_since(*context_.clock, t1), attempt);
          log::info(kAudioThreadLog, "[Audio] Start command total: {}ms", millis_since(*context_.clock, t0));
          (void)std::move(reply).send(Result<void>{});
        }
        // Started only after a successful play, so a failed start launches no watchdog.
        start_watchdog();
        return;
      }
      if (streaming) {
        log::warn(kAudioThreadLog, "[Audio] stream.play() failed (attempt {}): {}", attempt, played.error());
      } else {
        log::warn(kAudioThreadLog, "[Audio] stream.play() failed (attempt {}): {} ({}ms)", attempt, played.error(),
                  millis_since(*context_.clock, t1));
      }
      auto rebuilt = rebuild_stream(binding().selection());
      if (!rebuilt) {
        // The flags went up before `play()`, so both failing exits have to lower them again.
        stop_capturing();
        // The caller acts on this reply; going on would only send a second one nobody reads.
        (void)std::move(reply).send(fail("Stream rebuild failed: " + rebuilt.error()));
        return;
      }
      adopt(std::move(*rebuilt));
      if (attempt < kPlayAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop_capturing();
    (void)std::move(reply).send(fail("Failed to start stream after 3 attempts"));
  }

  // Leaves the buffer alone: what was recorded so far can still be sent by the stop command.
  void stop_capturing() {
    shared_->capturing = false;
    shared_->streaming = false;
  }

  // At a stop: the audio the layer captured before it, and still holds on a
  // busy machine, belongs to the recording too.
  void end_capture() {
    // Delivery has to come before the flags fall, because `on_data` keeps samples only while
    // `capturing` is set and `keep` reads `streaming` to choose its path. If a stream error or
    // device switch has already cleared `capturing`, nothing more is fetched and the buffer goes
    // out as it is.
    if (shared_->capturing) {
      if (auto delivered = current_.stream->deliver_captured(); !delivered) {
        log::debug(kAudioThreadLog, "[Audio] Audio captured before the stop not delivered: {}", delivered.error());
      }
    }
    stop_capturing();
  }

  // Volume monitoring listens to the same stream, so a pause would stop its level events too.
  void pause_unless_monitoring() {
    if (!shared_->volume_monitoring) (void)current_.stream->pause();
  }

  void handle(command::StartRecording& command) { start_capture(std::move(command.reply), false); }
  void handle(command::StartStreaming& command) { start_capture(std::move(command.reply), true); }

  // The whole recording goes out as one message on the channel of the last start. The buffer is
  // copied, not moved, so it keeps its storage for the next recording, and the level check and the
  // send run without the lock.
  void handle(command::StopRecording&) {
    end_capture();
    std::vector<std::int16_t> copy;
    {
      std::lock_guard lock(shared_->buffer_mutex);
      copy = shared_->recording_buffer;
    }
    copy = check_and_normalize_recording(std::move(copy), current_device_name_, context_.app.get());
    auto sender = shared_->audio_sender.load();
    if (auto sent = sender->send(std::move(copy)); !sent) {
      log::error(kAudioThreadLog, "[Audio] Failed to send audio data: {}", describe(sent.error()));
    }
    pause_unless_monitoring();
  }

  // The callback has already taken out the full chunks: 10,000 streamed samples give two chunks
  // and a remainder of 400. With no remainder nothing is sent and the reply reports success. The
  // reply comes last, so the caller learns whether the final chunk was queued.
  void handle(command::StopStreaming& command) {
    end_capture();
    std::vector<std::int16_t> remainder;
    {
      std::lock_guard lock(shared_->buffer_mutex);
      remainder = std::move(shared_->recording_buffer);
      shared_->recording_buffer = {};
    }
    Result<void> outcome;
    if (!remainder.empty()) {
      log::debug(kAudioThreadLog, "[Audio] Sending final streaming chunk: {} samples", remainder.size());
      auto sender = shared_->audio_sender.load();
      // The wait is bounded, so a full channel that nobody reads holds up the command loop for
      // about one second at most.
      if (auto sent = sender->send_timeout(std::move(remainder), kFinalChunkTimeout); !sent) {
        outcome = fail(fmt::format("Failed to queue final streaming chunk: {}", describe(sent.error())));
        log::warn(kAudioThreadLog, "[Audio] {}", outcome.error());
      }
    }
    log::debug(kAudioThreadLog, "[Audio] Stopped streaming mode");
    pause_unless_monitoring();
    (void)std::move(command.reply).send(std::move(outcome));
  }

  // Application and device id are stored before the flag, so a callback that sees
  // `volume_monitoring` finds both. During a capture the stream is already in use, so it is not
  // played again.
  void handle(command::StartVolumeMonitoring& command) {
    shared_->volume_app.store(std::move(command.app));
    shared_->volume_device_id.store(std::make_shared<const std::string>(std::move(command.device_id)));
    shared_->volume_monitoring = true;
    if (!shared_->capturing) (void)current_.stream->play();
    log::debug(kAudioThreadLog, "[Audio] Volume monitoring started");
  }

  void handle(command::StopVolumeMonitoring&) {
    shared_->volume_monitoring = false;
    shared_->volume_app.store(nullptr);
    // A capture in progress still needs the stream.
    if (!shared_->capturing) (void)current_.stream->pause();
    log::debug(kAudioThreadLog, "[Audio] Volume monitoring stopped");
  }

  // The new selection is stored only when a stream for it exists or the current one already fits.
  // If it cannot be resolved, the current stream and any capture go on untouched.
  void handle(command::SwitchDevice& command) {
    const auto& selection = command.selection;
    const bool dynamic = selection_mode(selection) != DeviceSelectionMode::Fixed;
    auto resolved = resolve(selection);
    if (!resolved) {
      log::error(kAudioThreadLog, "[Audio] Failed to resolve device: {}", resolved.error());
      binding().needs_rebind = true;
      return;
    }
    // Going from following the system to automatic may resolve to the same microphone. Then only
    // the hashes and the selection change, and a capture in progress is not interrupted. A fixed
    // selection is rebuilt even if the name matches.
    if (dynamic && resolved->name == current_device_name_ && !binding().needs_rebind) {
      log::debug(kAudioThreadLog, "[Audio] Dynamic device unchanged ({}), skipping rebuild", resolved->name);
      publish_binding(selection, *resolved);
      binding().set_selection(selection);
      return;
    }
    log::info(kAudioThreadLog, "[Audio] Switching device to: {} (resolved: {})", selection_text(selection), resolved->name);
    reset_channel_mode();
    if (shared_->capturing) {
      // The samples recorded so far stay in the buffer: the stop that follows hands them over.
      log::warn(kAudioThreadLog, "[Audio] Stopping recording due to device switch");
      stop_capturing();
      if (context_.app) context_.app->request_stop_recording();
    }
    (void)current_.stream->pause();
    // Built while `current_` still owns the paused old stream, so a failed build leaves the
    // handlers a stream to work with.
    auto stream = build_input_stream(*context_.host, *resolved, shared_);
    if (!stream) {
      log::error(kAudioThreadLog, "[Audio] Failed to rebuild stream: {}", stream.error());
      fall_back_to_automatic();
      return;
    }
    // Volume monitoring carries on across the switch; without it the new stream waits for a start.
    if (shared_->capturing || shared_->volume_monitoring) {
      if (auto played = (*stream)->play(); !played) log::error(kAudioThreadLog, "[Audio] Failed to start new stream: {}", played.error());
    } else {
      (void)(*stream)->pause();
    }
    current_ = BoundStream{std::move(*stream), std::move(*resolved)};
    binding().is_bluetooth = is_bluetooth_input_device(current_.device.device);
    current_device_name_ = current_.device.name;
    binding().set_selection(selection);
    if (current_.device.is_fallback) {
      binding().needs_rebind = true;
      log::warn(kAudioThreadLog, "[Audio] Device switch fell back to system default");
    } else {
      publish_binding(selection, current_.device);
      binding().needs_rebind = false;
      log::info(kAudioThreadLog, "[Audio] Device switch successful");
    }
    if (context_.app) {
      (void)context_.app->emit("audio-device-changed",
                               selection ? nlohmann::ordered_json(*selection) : nlohmann::ordered_json(nullptr));
    }
  }

  // Replaces the stream only if the automatic one can be built. Even then `needs_rebind` stays set
  // and no hashes are published, since this is not the device the switch asked for.
  void fall_back_to_automatic() {
    auto rebuilt = rebuild_stream(std::nullopt);
    if (!rebuilt) {
      log::error(kAudioThreadLog, "[Audio] Fallback to automatic selection also failed: {}", rebuilt.error());
      return;
    }
    current_ = std::move(*rebuilt);
    if (!shared_->capturing && !shared_->volume_monitoring) (void)current_.stream->pause();
    binding().is_bluetooth = is_bluetooth_input_device(current_.device.device);
    current_device_name_ = current_.device.name;
    binding().needs_rebind = true;
    log::warn(kAudioThreadLog, "[Audio] Fallback to automatic selection successful");
    if (context_.app) (void)context_.app->emit("audio-device-fallback", "system");
  }

  void handle(command::ForceRebindIfIdle& command) {
    const auto& reason = command.reason;
    // A capture is not interrupted for this; the flag hands the rebuild to the next start.
    if (shared_->capturing || shared_->streaming) {
      binding().needs_rebind = true;
      log::info(kAudioThreadLog, "[Audio] ForceRebindIfIdle({}): recording active, deferred", reason);
      return;
    }
    const auto now = context_.clock->now_monotonic();
    // A changed system default and the first request pass at once; other reasons have to wait out
    // the cooldown. A skipped request leaves `needs_rebind` as it was.
    const bool due = reason == "system_default_input_changed" || !last_forced_rebind_ ||
                     now - *last_forced_rebind_ >= kForcedRebindCooldown;
    if (!due) {
      log::debug(kAudioThreadLog, "[Audio] ForceRebindIfIdle({}): cooldown, skipped", reason);
      return;
    }
    log::info(kAudioThreadLog, "[Audio] ForceRebindIfIdle({}): rebuilding stream", reason);
    (void)current_.stream->pause();
    auto rebuilt = rebuild_stream(binding().selection());
    if (!rebuilt) {
      log::warn(kAudioThreadLog, "[Audio] ForceRebindIfIdle: rebuild failed: {}", rebuilt.error());
      return;
    }
    current_ = std::move(*rebuilt);
    binding().is_bluetooth = is_bluetooth_input_device(current_.device.device);
    current_device_name_ = current_.device.name;
    if (!current_.device.is_fallback) {
      publish_binding(binding().selection(), current_.device);
      binding().needs_rebind = false;
    } else {
      log::warn(kAudioThreadLog, "[Audio] ForceRebindIfIdle: fell back to system default, needs_rebind stays true");
    }
    reset_channel_mode();
    // Set only after a successful rebuild, so a failed one starts no cooldown for the next
    // request.
    last_forced_rebind_ = context_.clock->now_monotonic();
    if (shared_->volume_monitoring) {
      (void)current_.stream->play();
    } else {
      (void)current_.stream->pause();
    }
    log::info(kAudioThreadLog, "[Audio] ForceRebindIfIdle: rebuild successful ({})", current_device_name_);
  }

  // `run` leaves the loop before it visits a Shutdown; the overload is there because `std::visit`
  // needs one for every alternative.
  void handle(command::Shutdown&) {}

  void shutdown() {
    // Also ends a watchdog that is still polling the flag.
    shared_->capturing = false;
    if (auto paused = current_.stream->pause(); !paused) {
      log::warn(kAudioThreadLog, "[Audio] Failed to pause stream: {}", paused.error());
    }
    current_.stream.reset();
  }

  CaptureContext context_;
  WorkerLinks links_;
  std::shared_ptr<CaptureShared> shared_;
  BoundStream current_;
  std::string current_device_name_;
  AudioReceiver first_receiver_;  // the thread's own until the first start; never published
  // Empty until a forced rebind has succeeded.
  std::optional<std::chrono::steady_clock::time_point> last_forced_rebind_;
};

}  // namespace

Result<void> audio_thread_main(CaptureContext context, WorkerLinks links) {
  CaptureWorker worker(std::move(context), std::move(links));
  return worker.run();
}

}  // namespace orvane::audio
