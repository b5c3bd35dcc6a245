#pragma once
// What a voice-assistant run reaches in the running application: its events
// and switches, the voice tool set with the focused field's text_field, the
// context every run starts from, the key-press screenshot, the focus, and
// the reply bundle's desktop.
#include <memory>

#include "app/app_handle.h"
#include "app/dictation/dictation_desktop.h"
#include "app/shared_states.h"
#include "dictation/assistant/assistant_run.h"
#include "dictation/text_field/text_field_access.h"

namespace orvane::app {

// `desktop` and `text_field` belong to the dictation runtime and live as long as it.
std::shared_ptr<dictation::AssistantRunServices> make_assistant_run_services(
    AppHandle& app, const SharedStates& states, DictationDesktop& desktop,
    std::shared_ptr<dictation::TextFieldAccess> text_field);

}  // namespace orvane::app
