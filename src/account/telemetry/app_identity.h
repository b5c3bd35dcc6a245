#pragma once
// The installation's anonymous identity: a random id kept with the local
// date of its creation in "app_state.json" of the configuration folder.
// Created once (a complete file renamed into place without replacing one, so
// two processes racing end up with the first one's id), never rewritten.
// One process-wide lock covers every read and the creation. Blocking: the
// blocking pool or the start-up thread.
#include <optional>
#include <string>

#include "core/clock.h"

namespace orvane::account {

// The id, created on first use; none when it can neither be read nor created
// (logged at DEBUG).
std::optional<std::string> load_or_create_app_identity(const core::Clock& clock = core::system_clock());

// Whether the identity was created on today's local date.
bool is_new_user(const core::Clock& clock = core::system_clock());

}  // namespace orvane::account
