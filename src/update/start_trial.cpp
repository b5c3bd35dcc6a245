/*
 * Keeps the name of a version on trial in a small file under the install root, and settles it by
 * comparing that name with the running version. A mismatch drops the note and reports a failure; a
 * match moves the current version over first and drops the note only afterwards.
 */
#include "update/start_trial.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "core/atomic_file.h"
#include "core/text.h"
#include "log/log.h"
#include "update/log_target.h"

namespace orvane::update {

namespace start_trial {

std::filesystem::path note_path(const InstallLayout& layout) { return layout.root / "start-trial"; }

// A file that cannot be opened gives an empty string, just as a blank one does, so callers need no
// separate existence check. The trim takes off the newline that begin_start_trial appends.
std::string read_note(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return std::string(core::trim_white_space(text.str()));
}

}  // namespace start_trial

Result<void> begin_start_trial(const InstallLayout& layout, std::string_view version) {
  if (auto written = core::write_file_atomically(start_trial::note_path(layout), std::string(version) + "\n");
      !written) {
    return fail("cannot note the version on trial: " + written.error());
  }
  return {};
}

SettledTrial settle_start_trial(const InstallLayout& layout) {
  const auto note = start_trial::note_path(layout);
  const std::string on_trial = start_trial::read_note(note);
  if (on_trial.empty()) return {};
  // Removal errors are dropped: a note left behind is simply settled again by the next call.
  std::error_code ignored;
  if (on_trial != layout.running_version) {
    log::warn(kLogTarget, "[Updater] v{} did not start properly; staying on v{}", on_trial, layout.running_version);
    std::filesystem::remove(note, ignored);
    return {SettledTrial::Kind::failed, on_trial};
  }
  if (auto switched = switch_current_version(layout, on_trial); !switched) {
    log::warn(kLogTarget, "[Updater] v{} started but cannot become current: {}", on_trial, switched.error());
    return {};
  }
  std::filesystem::remove(note, ignored);
  log::info(kLogTarget, "[Updater] v{} started; it is now the current version", on_trial);
  return {SettledTrial::Kind::confirmed, on_trial};
}

}  // namespace orvane::update
