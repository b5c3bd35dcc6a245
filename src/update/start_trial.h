#pragma once
// A newly installed version is on trial until it has started: "current"
// keeps naming the version that installed it, and a note beside it
// ("start-trial", the new version's name) says which one is being tried.
// The new version's healthy start (its back end ready) makes it current; a
// start that dies or hangs before that leaves the previous version current,
// so the next launch runs that one, which says once that the new one failed.
// Blocking (file system): the blocking pool or the main thread before the loop.
#include <string>
#include <string_view>

#include "core/result.h"
#include "update/install_layout.h"

namespace orvane::update {

// Notes `version` as the one on trial; "current" stays as it is.
Result<void> begin_start_trial(const InstallLayout& layout, std::string_view version);

struct SettledTrial {
  enum class Kind {
    none,       // no version was on trial
    confirmed,  // the running version was on trial and is now current
    failed,     // another version was on trial: it never got this far
  };
  Kind kind = Kind::none;
  std::string version;  // the version that was on trial
};

// Called by a version once its back end is ready: ends the trial either way
// and logs the outcome. A failure to switch is logged and keeps the note, so
// that the next start tries again.
SettledTrial settle_start_trial(const InstallLayout& layout);

}  // namespace orvane::update
