#pragma once
// The shell tool's checks of a command text before anything runs: the
// words that lift a voice run's shell lock, command words found per
// segment (the denylist and the deleting commands), the application's
// protected folders however a command spells them, subshell operators and
// the previews quoted in refusals. Pure text work; any thread may call.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::agent {

// Whether the user's spoken command asks for a command or a terminal.
bool shell_lock_lifted_by(std::string_view user_command);

// The first segment's command word (quotes and folders stripped, ASCII
// lower-cased) that is one of `names`.
std::optional<std::string> split_shell_command_segments(std::string_view command, std::span<const std::string_view> names);
// A denylisted command word, also with a suffix ("shutdown.exe", "mkfs.ext4");
// a plain deleting command is left to the approval gate.
std::optional<std::string> detect_destructive_command(std::string_view command);
// A deleting command ("rm", "rmdir", ...) written exactly.
std::optional<std::string> find_deleting_command(std::string_view command);
// The segment without its leading NAME=value tokens.
std::string_view skip_leading_env_assignments(std::string_view segment);
bool contains_subshell_operator(std::string_view command);

// The first of `entries` under the data folder, written through the folder
// itself or relative to the home folder ("~/…", "$HOME/…", or bare), that the
// command names; lower-cased, "\" as "/".
std::optional<std::string> command_touches_protected_paths(std::string_view command,
                                                           const std::filesystem::path& data_dir,
                                                           std::span<const std::string_view> entries,
                                                           const std::optional<std::filesystem::path>& home);

// The command as quoted in a refusal: at most 80 bytes, then "...".
std::string shell_command_preview(std::string_view command);

}  // namespace orvane::agent
