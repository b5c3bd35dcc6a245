#pragma once
// The device monitor: while the front end's microphone selector is open it
// lists the input devices every 2 s and sends "audio-devices-changed"
// whenever the list changed (and once at its first tick).
#include <atomic>
#include <cstdint>
#include <memory>

namespace orvane::core::runtime {
class Runtime;
}

namespace orvane::audio {

class AudioApp;
class AudioHost;
struct DeviceCache;

// The application keeps one. `running` is the front end's switch; each start
// takes a new generation so that a task left over from an earlier start
// (stopped less than one period ago) ends instead of running twice.
struct DeviceMonitor {
  std::atomic<bool> device_monitor_running{false};
  std::atomic<std::uint64_t> generation{0};
};

// Starts the monitor task on `runtime` unless it runs; never fails.
void start_audio_device_monitor(core::runtime::Runtime& runtime, std::shared_ptr<DeviceMonitor> monitor,
                                std::shared_ptr<AudioHost> host, std::shared_ptr<DeviceCache> cache,
                                std::shared_ptr<AudioApp> app);
// Clears the switch; the task ends at its next tick.
void stop_device_monitoring(DeviceMonitor& monitor);

}  // namespace orvane::audio
