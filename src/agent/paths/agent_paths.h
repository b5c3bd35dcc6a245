#pragma once
// The one resolver every path-taking tool passes the model's text through,
// and the guards the tools apply to what it resolved. Linux path model: home
// from $HOME (else the password database), absolute means a leading "/",
// "\" separates only in the "memory", "skills" and "~" shortcuts. Locations
// are classified by exact components and by the canonical place of the
// nearest existing ancestor; the shortcuts and the refusal guards ignore
// ASCII letter case, so a case variant never slips past a guard. Touches the
// file system only for metadata and canonical names; any thread may call.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "skills/skill_entry.h"

namespace orvane::agent {

struct MemoryFileTarget {
  std::filesystem::path path;
  bool operator==(const MemoryFileTarget&) const = default;
};
struct SkillFileTarget {
  std::filesystem::path path;
  bool operator==(const SkillFileTarget&) const = default;
};
struct HostFileTarget {
  std::filesystem::path path;
  bool operator==(const HostFileTarget&) const = default;
};
struct ScreenshotTarget {
  bool operator==(const ScreenshotTarget&) const = default;
};
struct ConfigTarget {
  bool operator==(const ConfigTarget&) const = default;
};
struct NotificationTarget {
  bool operator==(const NotificationTarget&) const = default;
};
struct BrowserTarget {
  bool operator==(const BrowserTarget&) const = default;
};
struct UrlTarget {
  std::string url;  // as written, trimmed
  bool operator==(const UrlTarget&) const = default;
};
struct DevicesTarget {
  bool operator==(const DevicesTarget&) const = default;
};
struct StatusTarget {
  bool operator==(const StatusTarget&) const = default;
};
struct BuiltinSkillTarget {
  std::string name;  // case kept
  bool operator==(const BuiltinSkillTarget&) const = default;
};

using AgentPathTarget = std::variant<MemoryFileTarget, SkillFileTarget, HostFileTarget, ScreenshotTarget, ConfigTarget,
                                     NotificationTarget, BrowserTarget, UrlTarget, DevicesTarget, StatusTarget,
                                     BuiltinSkillTarget>;

struct AgentPathError {
  enum class Kind { traversal, read_only, unknown };
  Kind kind = Kind::unknown;
  std::string message;
  bool operator==(const AgentPathError&) const = default;
};

// "Path traversal not allowed: {}", "Cannot write to read-only path: {}" or "Unknown path: {}".
std::string fmt_agent_path_error(const AgentPathError& error);

// `home` is the user's home folder (core::home_dir()); none when unknown.
std::expected<AgentPathTarget, AgentPathError> resolve_agent_tool_path(
    std::string_view text, const std::filesystem::path& data_dir, bool for_write,
    const std::optional<std::filesystem::path>& home);

// The refusal of a path into a running process's files (/proc/self,
// /proc/<pid>, also through a link such as /dev/fd), which the resolver
// gives; a tool gives it too for the resolved form it reads through.
std::optional<AgentPathError> process_entry_refusal(const std::filesystem::path& path);

// Where the path lies below the data folder, by its text or through links
// (letter case ignored); none when it lies elsewhere.
std::optional<std::filesystem::path> below_data_folder(const std::filesystem::path& path,
                                                       const std::filesystem::path& data_dir);
// The history store "transcriptions.json" of the data folder, however
// written (letter case, links in the folder, a link in its place).
bool is_transcription_store_path(const std::filesystem::path& path, const std::filesystem::path& data_dir);
// The configuration "config.json" of the data folder: changed only through edit_file's "config".
bool is_config_store_path(const std::filesystem::path& path, const std::filesystem::path& data_dir);
// Memory files the agent may not write, edit or delete: the knowledge
// attachment store and anything below a name beginning with ".".
bool classify_memory_write_target(const std::filesystem::path& path, const std::filesystem::path& data_dir);
// The skill folder name of "skills/voice_assistant/<dir>/SKILL.md", or the refusal.
std::expected<std::string, std::string> validate_skill_write_path(const std::filesystem::path& path,
                                                                  const std::filesystem::path& data_dir);
// Where the user's own documents live: below the home folder, as written and
// once links are followed, with no hidden name (dotfiles, ~/.config,
// ~/.local) on the way, and not in the data folder.
bool is_user_document_path(const std::filesystem::path& path, const std::filesystem::path& data_dir,
                           const std::optional<std::filesystem::path>& home);
// Where programs keep sign-ins as files: the app's Codex sign-in folder in
// the data folder, and the home's credential files (core/credential_files.h),
// as written or once links are followed.
bool holds_sign_in_credentials(const std::filesystem::path& path, const std::filesystem::path& data_dir,
                               const std::optional<std::filesystem::path>& home);
// What a use of a private place may still reach: a read keeps the
// places a shell run needs open (core::HomePrivatePlaces::reopened).
enum class PrivatePlaceUse { read, write };
// Whether the path lies in a place where other programs keep their settings
// and sign-ins (core::home_private_places): as written, once links are
// followed, or as a hard link of a file there (not of one in the folders
// programs fill by themselves, core::program_data_stores: a package a
// project's node_modules or venv links from pnpm's store or uv's cache); for a
// write also where a link at any depth inside them leads
// (core::link_targets_in, which reads the toolchains their managers
// installed and the folders programs fill by themselves only at their top). The
// application's data folder, where the path really lies in it, has its own
// rules and is not.
bool lies_in_private_place(const std::filesystem::path& path, const std::filesystem::path& data_dir,
                           const std::optional<std::filesystem::path>& home, PrivatePlaceUse use);
bool is_in_assistant_shell_workspace(const std::filesystem::path& path, const std::filesystem::path& data_dir);
// The command holds one of `terms` anywhere (Chinese words) or one of
// `words` whole (a longest run of ASCII letters and digits), letter case
// aside. What the locks of a voice run ask of the spoken command.
bool command_has_words(std::string_view command, std::span<const std::string_view> terms,
                       std::span<const std::string_view> words);
// The spoken command names a file, folder or path (Chinese words, or whole English words).
bool command_mentions_host_path(std::string_view command);
// "skills/voice_assistant/<name>/..." written exactly, <name> an enabled user skill of the voice assistant.
bool is_enabled_user_assistant_skill_path(std::string_view raw_text, std::span<const skills::SkillEntry> skills);

// `path` is `folder` or lies below it, as written or once links are followed
// (letter case ignored); an empty folder holds nothing.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder);
// The canonical form of the nearest existing ancestor with the missing names appended; none when unresolvable.
std::optional<std::filesystem::path> resolve_through_existing_ancestor(const std::filesystem::path& path);
// The components of `path` below `root`, compared ignoring ASCII case; none when `path` is not below it.
std::optional<std::filesystem::path> strip_root_ignore_case(const std::filesystem::path& path,
                                                            const std::filesystem::path& root);

}  // namespace orvane::agent
