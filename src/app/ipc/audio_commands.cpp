#include "app/ipc/audio_commands.h"

#include "app/startup/audio_startup.h"
#include "core/runtime/blocking.h"

namespace orvane::app::ipc {

namespace {

using json = nlohmann::json;

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Device queries and configuration saves block: they run on the blocking pool.
platform::CommandTask list_audio_devices(CommandCall call) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) co_return fail(audio.error());
  auto list = [services = (*audio)->services]() -> Result<json> {
    auto listed = audio::list_audio_devices(*services);
    if (!listed) return fail(listed.error());
    return json::parse(listed->dump());
  };
  co_return co_await core::runtime::spawn_blocking(std::move(list));
}

platform::CommandTask set_audio_device(CommandCall call) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) co_return fail(audio.error());
  auto device_id = call.arg<std::string>("deviceId");
  if (!device_id) co_return fail(device_id.error());
  auto set = [services = (*audio)->services, id = std::move(*device_id)] {
    return null_or_error(audio::set_audio_device(*services, id));
  };
  co_return co_await core::runtime::spawn_blocking(std::move(set));
}

platform::CommandTask start_volume_monitoring(CommandCall call) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) co_return fail(audio.error());
  auto device_id = call.arg<std::string>("deviceId");
  if (!device_id) co_return fail(device_id.error());
  auto start = [services = (*audio)->services, id = std::move(*device_id)] {
    return null_or_error(audio::start_volume_monitoring(*services, id));
  };
  co_return co_await core::runtime::spawn_blocking(std::move(start));
}

platform::CommandTask stop_volume_monitoring(CommandCall call) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) co_return fail(audio.error());
  auto stop = [services = (*audio)->services] { return null_or_error(audio::stop_volume_monitoring(*services)); };
  co_return co_await core::runtime::spawn_blocking(std::move(stop));
}

#pragma GCC diagnostic pop

Result<json> start_device_monitoring(CommandCall& call) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) return fail(audio.error());
  const auto& capture = (*audio)->services->capture;
  audio::start_audio_device_monitor(call.app().runtime, (*audio)->device_monitor, capture.host, capture.cache,
                                    capture.app);
  return json(nullptr);
}

Result<json> stop_device_monitoring(CommandCall& call) {
  auto audio = call.managed(&ManagedStates::audio, "state");
  if (!audio) return fail(audio.error());
  audio::stop_device_monitoring(*(*audio)->device_monitor);
  return json(nullptr);
}

}  // namespace orvane::app::ipc
