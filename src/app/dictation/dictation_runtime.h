#pragma once
// The dictation's services in the running application: the X clipboard and
// typing keyboard, synthetic keys, text output, the shell's windows, the
// local recogniser and the correction hand-off, built once at start-up and
// registered as a managed value. Commands and the recording reach the
// dictation through it.
#include <memory>

#include "app/app_handle.h"
#include "config/state/app_state.h"
#include "core/result.h"
#include "dictation/dictation_services.h"
#include "recording/recording_app.h"

namespace orvane::app {

class DictationRuntime {
 public:
  // Fails without an X display (no clipboard, no synthetic keys).
  static Result<std::shared_ptr<DictationRuntime>> start(AppHandle& app, std::shared_ptr<config::AppState> state);
  ~DictationRuntime();

  dictation::DictationServices& services();
  // What the recording session hands its stopped recordings to.
  recording::ProcessingPipeline& pipeline();

  struct Parts;

 private:
  explicit DictationRuntime(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// Builds and registers the runtime; without a display it logs why dictation is unavailable.
void start_dictation(AppHandle& app, std::shared_ptr<config::AppState> state);

}  // namespace orvane::app
