#pragma once
// The dictation's services in the running application: the desktop's
// clipboard, typing keyboard and synthetic keys, text output, the shell's windows, the
// local recogniser and the correction hand-off, built once at start-up and
// registered as a managed value. Commands and the recording reach the
// dictation through it.
#include <functional>
#include <memory>

#include "app/app_handle.h"
#include "app/dictation/dictation_desktop.h"
#include "app/shared_states.h"
#include "core/result.h"
#include "dictation/dictation_services.h"
#include "recording/recording_app.h"

namespace orvane::dictation {
class TextFieldAccess;
}  // namespace orvane::dictation

namespace orvane::app {

class DictationRuntime {
 public:
  // Dictated text goes to `desktop`.
  static std::shared_ptr<DictationRuntime> start(AppHandle& app, const SharedStates& states,
                                                 DictationDesktop desktop);
  ~DictationRuntime();

  dictation::DictationServices& services();
  // What the recording session hands its stopped recordings to.
  recording::ProcessingPipeline& pipeline();
  // The focused field for the voice assistant's text_field tool
  // (dictation::make_text_field_tool); valid while the runtime lives.
  std::shared_ptr<dictation::TextFieldAccess> text_field_access();

  struct Parts;

 private:
  friend std::shared_ptr<platform::Clipboard> desktop_clipboard(const std::shared_ptr<DictationRuntime>& runtime);
  explicit DictationRuntime(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// The desktop's clipboard, for the agent's clipboard tool: the one the
// dictation pastes through (one owner window on the X display), kept alive by
// the runtime it belongs to; null without a runtime.
std::shared_ptr<platform::Clipboard> desktop_clipboard(const std::shared_ptr<DictationRuntime>& runtime);

// Builds and registers the runtime over the output `open_output` opens;
// when it cannot (no X display), logs why dictation is unavailable.
void start_dictation(AppHandle& app, const SharedStates& states,
                     const std::function<Result<DictationDesktop>()>& open_output);

}  // namespace orvane::app
