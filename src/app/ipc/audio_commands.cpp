/*
 * Runs the microphone commands against the managed audio state. Each command first fetches that
 * state and answers with the error if it is not managed yet. The four coroutine commands then pack
 * the services handle and their arguments into a job and await it on the blocking pool, while the
 * two device monitoring commands call the audio layer directly and return.
 */
#include "app/ipc/audio_commands.h"

#include "app/startup/audio_startup.h"
#include "core/runtime/blocking.h"

namespace orvane::app::ipc {

namespace {


}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Device queries and configuration saves block: they run on the blocking pool.
Task<Answer<AudioDeviceList>> list_audio_devices(CommandCall call) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) co_return fail(audio.error());
  // The job captures the services handle itself, so it needs neither the call nor its arguments on
  // the pool thread.
  auto list = [services = (*audio)->services]() -> Result<Answer<AudioDeviceList>> {
    auto listed = audio::list_audio_devices(*services);
    if (!listed) return fail(listed.error());
    // The listing is written out as text and parsed again to turn it into the JSON type that the
    // answer is built from.
    return json::Value::parse(listed->dump());
  };
  co_return co_await core::runtime::spawn_blocking(std::move(list));
}

Task<void> set_audio_device(CommandCall call, DeviceIdArgs args) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) co_return fail(audio.error());
  // The id is moved into the job because args belongs to the coroutine frame, not to the pool
  // thread.
  auto set = [services = (*audio)->services, id = std::move(args.device_id)] {
    return audio::set_audio_device(*services, id);
  };
  co_return co_await core::runtime::spawn_blocking(std::move(set));
}

Task<void> start_volume_monitoring(CommandCall call, DeviceIdArgs args) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) co_return fail(audio.error());
  auto start = [services = (*audio)->services, id = std::move(args.device_id)] {
    return audio::start_volume_monitoring(*services, id);
  };
  co_return co_await core::runtime::spawn_blocking(std::move(start));
}

Task<void> stop_volume_monitoring(CommandCall call) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) co_return fail(audio.error());
  auto stop = [services = (*audio)->services] { return audio::stop_volume_monitoring(*services); };
  co_return co_await core::runtime::spawn_blocking(std::move(stop));
}

#pragma GCC diagnostic pop

// Not a coroutine, so it can borrow the call: nothing here outlives the caller's reference. An
// unmanaged state is the one failure it reports.
Result<void> start_device_monitoring(CommandCall& call) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) return fail(audio.error());
  const auto& capture = (*audio)->services->capture;
  audio::start_audio_device_monitor(call.app().runtime, (*audio)->device_monitor, capture.host, capture.cache,
                                    capture.app);
  return {};
}

Result<void> stop_device_monitoring(CommandCall& call) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) return fail(audio.error());
  audio::stop_device_monitoring(*(*audio)->device_monitor);
  return {};
}

}  // namespace orvane::app::ipc
