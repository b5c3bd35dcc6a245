#pragma once
// The files and folders of the configuration folder that one of the
// application's own stores keeps: the history (its store, journal and their
// temporary files, the audio, screenshots and outputs its records name), the
// configuration (config.json, its temporary files and .backups), the app's
// state files and the Codex sign-in (the folder "codex"). Only the owning store writes them; the agent's file tools and
// its shell treat them as not theirs to change.
#include <filesystem>
#include <string_view>

#include "core/config_dir.h"
#include "core/credential_files.h"

namespace orvane::config {

inline constexpr std::string_view kConfigFileName = core::kConfigFileName;
inline constexpr std::string_view kConfigBackupsDir = core::kConfigBackupsDirName;
inline constexpr std::string_view kHistoryStoreFile = "transcriptions.json";
inline constexpr std::string_view kHistoryJournalFile = "transcriptions.journal";
inline constexpr std::string_view kHistoryAudioDir = "recordings";
inline constexpr std::string_view kHistoryScreenshotsDir = "screenshots";
inline constexpr std::string_view kHistoryOutputsDir = "history_outputs";
inline constexpr std::string_view kAppStateFile = "app_state.json";
inline constexpr std::string_view kWindowStateFile = ".window-state.json";
inline constexpr std::string_view kCodexStoreDir = core::kCodexStoreDirName;

enum class DataFolderOwner { none, history, configuration, app_state, codex_sign_in };

// The store that owns a path given relative to the configuration folder; its
// first component decides, compared ignoring ASCII letter case as the agent's
// paths are.
DataFolderOwner data_folder_owner(const std::filesystem::path& relative);

// Files whose text holds the configuration's secrets (the API keys): config.json and its backups.
bool holds_configuration_secrets(const std::filesystem::path& relative);

}  // namespace orvane::config
