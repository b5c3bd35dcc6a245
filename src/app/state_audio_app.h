#pragma once
// The running application as audio capture sees it: events on the
// application's bus, the recording session's flag, the device setting of
// AppState, saves through the configuration transactions. Start-up builds one once the
// state is registered; capture holds null before that.
#include <functional>
#include <memory>

#include "audio/audio_app.h"
#include "config/state/shared_cells.h"

namespace orvane::core {
class EventBus;
namespace runtime {
class BlockingPool;
}
}  // namespace orvane::core
namespace orvane::state {
struct AppState;
}

namespace orvane::app {

class StateAudioApp : public audio::AudioApp {
 public:
  // `request_stop` is the recording gateway's stop with the source System
  // (empty until the gateway exists). Everything passed must outlive this.
  StateAudioApp(core::EventBus& events, std::shared_ptr<state::AppState> state,
                std::shared_ptr<const config::Flag> is_recording, core::runtime::BlockingPool& saves,
                std::function<void()> request_stop = {});

  Result<void> emit(std::string_view event_name, const nlohmann::ordered_json& payload) override;
  void request_stop_recording() override;
  bool is_recording() const override;
  std::optional<std::string> audio_device() const override;
  Result<void> save_selected_audio_device(std::string_view label,
                                          const std::optional<std::string>& selection) override;
  void post_audio_device_auto_revert(std::string_view label, std::function<void(Result<void>)> done) override;
  Result<void> revert_fixed_device_to_auto(std::string_view label, std::string_view expected_name) override;

 private:
  core::EventBus& events_;
  std::shared_ptr<state::AppState> state_;
  std::shared_ptr<const config::Flag> is_recording_;
  core::runtime::BlockingPool& saves_;
  std::function<void()> request_stop_;
};

}  // namespace orvane::app
