#pragma once
// AppState: the one runtime state of the native side, built once at start-up
// and shared by command handlers, background tasks and hook threads. Every
// field is a shared pointer to a cell of its own, so a task can keep one field
// alive after letting go of the state; the pointers never change after
// construction, only the cells' contents do. It sits above the configuration
// library, whose store sees only the live configuration cell
// (config/store/live_config.h).
//
// Lock order: the process-wide configuration operation lock
// (config/store/config_operation_lock.h) before `config`; `config` is held
// only to copy out or swap in, never while config.json is written.
//
// The subsystems above keep their own state (recording/recording_state.h,
// dictation/dictation_state.h, skills/skills_cache.h, the capture thread in
// the audio services, the monitors in the input system, the local models in
// their managed slot); only the cells every layer reads live here.
#include <memory>
#include <vector>

#include "account_token/session_token.h"
#include "config/app_config.h"
#include "config/dictionary/dictionary_entry.h"
#include "config/state/shared_cells.h"
#include "config/store/live_config.h"

namespace orvane::state {

struct AppState {
  std::shared_ptr<config::LiveConfig> config;
  std::shared_ptr<account::SessionToken> auth_token;  // the session's login token, owned by the account
  std::shared_ptr<config::Locked<std::vector<config::DictionaryEntry>>> dictionary;
};

// Builds the state with the default configuration and the user dictionary
// read from disk (an unreadable dictionary is logged and left empty).
std::shared_ptr<AppState> new_app_state();

// The registered state. Registration happens once, at start-up; code that may
// run earlier uses try_app_state and treats null as "nothing to do".
void manage_app_state(std::shared_ptr<AppState> state);
std::shared_ptr<AppState> try_app_state();
// Aborts with "state() called before manage() for ..." before registration.
AppState& managed_app_state();

// A deep copy of the live configuration, taken under its mutex.
config::AppConfig current_app_config(const AppState& state);

}  // namespace orvane::state
