#pragma once
// State the capture thread shares: with its handle and the topology watcher
// (the binding), and with the stream callbacks on the audio layer's thread
// (flags, recording buffer, audio channel, volume targets).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/capture/sample_conversion.h"
#include "core/clock.h"
#include "core/runtime/channel.h"

namespace orvane::audio {

class AudioApp;

// Signed 16-bit mono samples at 48 kHz: 4800-sample chunks while streaming,
// the final partial chunk, or a whole batch recording.
using AudioChunk = std::vector<std::int16_t>;
using AudioSender = core::runtime::Sender<AudioChunk>;
using AudioReceiver = core::runtime::Receiver<AudioChunk>;

inline constexpr std::size_t kAudioChannelCapacity = 1000;   // 100 s of chunks
inline constexpr std::size_t kStreamingChunkSamples = 4800;  // 100 ms
inline constexpr std::size_t kMaxRecordingSamples = 14'400'000;  // 300 s

// What the thread is bound to; written by the thread, read (and
// `needs_rebind` set) by the watcher and the commands.
struct ThreadBinding {
  mutable std::mutex selection_mutex;
  std::optional<std::string> device_selection;  // guarded by selection_mutex
  std::atomic<bool> needs_rebind{false};
  std::atomic<std::uint64_t> bound_topology_hash{0};
  std::atomic<std::uint64_t> bound_default_fingerprint{0};
  std::atomic<bool> is_bluetooth{false};

  std::optional<std::string> selection() const {
    std::lock_guard lock(selection_mutex);
    return device_selection;
  }
  void set_selection(std::optional<std::string> selection) {
    std::lock_guard lock(selection_mutex);
    device_selection = std::move(selection);
  }
};

// Shared with the callbacks, which never wait for the capture thread: flags
// are atomics, the sender and volume targets swappable slots, and the only
// lock they take is the buffer's.
struct CaptureShared {
  std::shared_ptr<ThreadBinding> binding;
  std::shared_ptr<AudioApp> app;  // the application handle; null when not set
  const core::Clock* clock = &core::system_clock();

  std::atomic<bool> capturing{false};
  std::atomic<bool> streaming{false};
  std::atomic<bool> volume_monitoring{false};
  std::mutex buffer_mutex;
  std::vector<std::int16_t> recording_buffer;  // guarded by buffer_mutex
  std::atomic<std::shared_ptr<const AudioSender>> audio_sender;
  std::atomic<std::shared_ptr<AudioApp>> volume_app;
  std::atomic<std::shared_ptr<const std::string>> volume_device_id{std::make_shared<const std::string>()};
  ChannelModeCache channel_mode_cache{0};
};

}  // namespace orvane::audio
