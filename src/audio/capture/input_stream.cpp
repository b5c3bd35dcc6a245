/*
 * Connects an input stream to the shared capture state. Each buffer from the audio layer may feed
 * a volume event, a recording, or both, depending on the flags the capture thread sets. Recorded
 * samples collect in one buffer, which either grows until the stop or is cut into chunks for the
 * channel. Stream errors lower `capturing` or ask for a rebuild through the same state, so the
 * worker acts on them at its next command.
 */
#include "audio/capture/input_stream.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "audio/audio_app.h"
#include "audio/log_targets.h"
#include "log/log.h"

namespace orvane::audio {
namespace {
constexpr auto kVolumeInterval = std::chrono::milliseconds(50);

std::uint64_t unix_millis(const core::Clock& clock) {
  const auto since_epoch = clock.now_utc().time_since_epoch();
  // A time before 1970 would turn into a huge number in the unsigned cast.
  if (since_epoch.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

}  // namespace

CaptureCallbacks::CaptureCallbacks(std::shared_ptr<CaptureShared> shared, StreamFormat format)
    : shared_(std::move(shared)), format_(format), last_volume_emit_(shared_->clock->now_monotonic()) {}

void CaptureCallbacks::on_data(const InputBuffer& buffer) {
  if (shared_->volume_monitoring.load()) emit_volume(buffer);
  // The samples are converted before `keep` takes the buffer lock, which keeps the locked part
  // short.
  if (shared_->capturing.load()) keep(to_capture_samples(buffer, format_, shared_->channel_mode_cache));
}

void CaptureCallbacks::emit_volume(const InputBuffer& buffer) {
  const auto now = shared_->clock->now_monotonic();
  // With a buffer every 10 ms, about one in five sends a level.
  if (now - last_volume_emit_ < kVolumeInterval) return;
  last_volume_emit_ = now;
  const float level = buffer_level(buffer, format_.channels);
  auto app = shared_->volume_app.load();
  if (!app) return;
  auto device_id = shared_->volume_device_id.load();
  const nlohmann::ordered_json payload{
      {"device_id", *device_id}, {"rms_level", level}, {"timestamp", unix_millis(*shared_->clock)}};
  (void)app->emit("real-time-volume", payload);
}

void CaptureCallbacks::keep(std::vector<std::int16_t> samples) {
  std::lock_guard lock(shared_->buffer_mutex);
  auto& buffer = shared_->recording_buffer;
  if (!shared_->streaming.load()) {
    // A block that would reach the limit is dropped whole: at 14,399,600 samples a block of 480 no
    // longer fits, while one of 300 does.
    if (buffer.size() + samples.size() < kMaxRecordingSamples) {
      buffer.insert(buffer.end(), samples.begin(), samples.end());
    } else {
      log::warn(kAudioThreadLog, "[Audio] Buffer full (5 min limit), dropping samples");
    }
    return;
  }
  buffer.insert(buffer.end(), samples.begin(), samples.end());
  if (buffer.size() < kStreamingChunkSamples) return;
  auto sender = shared_->audio_sender.load();
  std::size_t taken = 0;
  // With 4700 samples waiting and 10,000 new ones, the 14,700 give three chunks and leave 300 for
  // the next call.
  for (; buffer.size() - taken >= kStreamingChunkSamples; taken += kStreamingChunkSamples) {
    AudioChunk chunk(buffer.begin() + static_cast<std::ptrdiff_t>(taken),
                     buffer.begin() + static_cast<std::ptrdiff_t>(taken + kStreamingChunkSamples));
    // `try_send` does not wait for room, as this is the audio layer's thread and the buffer lock
    // is held. A chunk that is refused is lost, but `taken` moves past it, so later chunks are not
    // held up.
    auto sent = sender ? sender->try_send(std::move(chunk))
                       : std::expected<void, core::runtime::SendError>(
                             std::unexpected(core::runtime::SendError::disconnected));
    if (!sent) log::warn(kAudioThreadLog, "[Audio] Streaming channel full, dropping chunk: {}", describe(sent.error()));
  }
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(taken));
}

void CaptureCallbacks::on_error(const StreamError& error) {
  log::error(kAudioThreadLog, "[AudioThread] Audio stream error: {}", error.text);
  auto& app = shared_->app;
  switch (error.kind) {
    case StreamErrorKind::DeviceNotAvailable:
      log::warn(kAudioThreadLog, "[AudioThread] Device disconnected, triggering stop recording to save audio");
      shared_->binding->needs_rebind = true;
      // Samples already in the buffer stay there, so the stop requested below can still send them.
      shared_->capturing = false;
      if (app) {
        (void)app->emit("audio-device-disconnected", nullptr);
        app->request_stop_recording();
      }
      break;
    case StreamErrorKind::StreamInvalidated:
      log::warn(kAudioThreadLog, "[AudioThread] Stream invalidated, marking for rebuild");
      shared_->binding->needs_rebind = true;
      shared_->capturing = false;
      if (app) app->request_stop_recording();
      break;
    case StreamErrorKind::BufferUnderrun:
      // An underrun is only logged; the capture goes on with the same stream.
      log::warn(kAudioThreadLog, "[AudioThread] Buffer underrun detected");
      break;
    case StreamErrorKind::Backend:
      log::error(kAudioThreadLog, "[AudioThread] Backend error: {}", error.text);
      shared_->binding->needs_rebind = true;
      shared_->capturing = false;
      if (app) (void)app->emit("audio-stream-error", error.text);
      break;
  }
}

Result<std::unique_ptr<InputStream>> build_input_stream(AudioHost& host, const ResolvedInputDevice& device,
                                                        std::shared_ptr<CaptureShared> shared) {
  const auto format = device.config.format;
  // Checked before the host is asked, so an unsupported format fails with a clear message.
  if (format != SampleFormat::F32 && format != SampleFormat::I16 && format != SampleFormat::U16) {
    return fail(fmt::format("Unsupported sample format: {}. Only F32, I16, U16 are supported.",
                            sample_format_name(format)));
  }
  // Both lambdas share one object, which lives as long as the stream holds either of them.
  auto callbacks = std::make_shared<CaptureCallbacks>(
      std::move(shared), StreamFormat{device.config.channels, device.config.sample_rate, device.needs_resample});
  return host.build_input_stream(
      device.device, device.config, [callbacks](const InputBuffer& buffer) { callbacks->on_data(buffer); },
      [callbacks](const StreamError& error) { callbacks->on_error(error); });
}

}  // namespace orvane::audio
