/*
 * Maps a relative path to the store that owns it by looking up its first component in a fixed
 * table. Both public functions share the same folding of that component, so "Recordings/a.wav" and
 * "recordings" have the same owner.
 */
#include "config/store/data_folder_files.h"

#include <array>

#include "core/text.h"

namespace orvane::config {

namespace data_folder_files {

struct OwnedName {
  std::string_view name;  // in lower case
  DataFolderOwner owner;
  bool prefix = false;    // a family of names: the temporary files written beside a store
};

// Temporary siblings are "." + stem + ".XXXXXX.tmp".
constexpr std::array<OwnedName, 13> kOwnedNames = {{
    {kHistoryStoreFile, DataFolderOwner::history},
    {kHistoryJournalFile, DataFolderOwner::history},
    {".transcriptions.", DataFolderOwner::history, true},
    {kHistoryAudioDir, DataFolderOwner::history},
    {kHistoryScreenshotsDir, DataFolderOwner::history},
    {kHistoryOutputsDir, DataFolderOwner::history},
    {kConfigFileName, DataFolderOwner::configuration},
    {kConfigBackupsDir, DataFolderOwner::configuration},
    {".config.", DataFolderOwner::configuration, true},
    {kAppStateFile, DataFolderOwner::app_state},
    {".app_state.", DataFolderOwner::app_state, true},
    {kWindowStateFile, DataFolderOwner::app_state},
    {kCodexStoreDir, DataFolderOwner::codex_sign_in},
}};

std::string first_component(const std::filesystem::path& relative) {
  for (const auto& part : relative) {
    // Skips leading "." parts, so "./Config.json" yields "config.json".
    if (!part.empty() && part != ".") return core::ascii_lower(part.string());
  }
  return {};
}

}  // namespace data_folder_files

DataFolderOwner data_folder_owner(const std::filesystem::path& relative) {
  using namespace data_folder_files;
  const std::string first = first_component(relative);
  if (first.empty()) return DataFolderOwner::none;
  for (const OwnedName& owned : kOwnedNames) {
    // Prefix rows match families such as ".config.a1b2c3.tmp"; the others need the full name, so
    // "config.json.old" has no owner.
    if (owned.prefix ? first.starts_with(owned.name) : first == owned.name) return owned.owner;
  }
  return DataFolderOwner::none;
}

bool holds_configuration_secrets(const std::filesystem::path& relative) {
  const std::string first = data_folder_files::first_component(relative);
  // The temporary files count as well, since they hold the text of a configuration about to
  // replace config.json.
  return first == kConfigFileName || first == kConfigBackupsDir || first.starts_with(".config.");
}

}  // namespace orvane::config
