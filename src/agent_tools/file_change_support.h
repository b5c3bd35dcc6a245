#pragma once
// What write_file, edit_file and delete_file share: the refusals of the
// data folder's own stores, the announcement of a change to the front end,
// and the memory store's id of a resolved memory file.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "agent/files/safe_file.h"
#include "agent/tool_context.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent {

// The texts of one tool for the files a model must never change: the two
// main stores, and `other` for every other file a store of the application
// owns ({} is its path in the data folder).
struct StoreFileRefusals {
  std::string_view transcriptions;
  std::string_view config;
  std::string_view other;
};

// The refusal of a file that holds a sign-in (a login's tokens, keys or
// passwords), by its place or by what it holds; {} is the path as given.
inline constexpr std::string_view kSignInCredentials =
    "Read blocked: {} holds sign-in credentials (a login's tokens, keys or passwords), which are never open to the "
    "agent. Do not try another way to read it; tell the user that this file is protected.";

// The refusal for a host path naming a file that one of the application's
// stores owns (the history, the configuration, the app's state), in every
// run; none for any other path.
std::optional<std::string> data_folder_store_refusal(const std::filesystem::path& host_path,
                                                     const std::filesystem::path& data_dir,
                                                     const StoreFileRefusals& texts);

// Runs without an approval card (voice runs) change host files only where the
// user's own documents live (is_user_document_path), and never one that could
// run code in the user's session later: an executable file, Python's
// start-up files anywhere (*.pth, sitecustomize.py, usercustomize.py),
// installed code (site-packages, dist-packages, a venv's bin/, node_modules,
// conda's etc/conda/activate.d and deactivate.d, an install's etc/profile.d),
// a file the shells' start-up files source (is_sourced_at_shell_start), a
// file in a private place of the home (every hidden entry, where one links to, a dotfiles folder,
// ~/.config, ~/.local/share and ~/.local/state whatever the XDG variables
// say, where a link at any depth inside them leads, and hard links of their
// files), in a folder on PATH
// (the login shell's ~/bin included) or in an XDG folder the environment
// names, each also where its links lead. The refusal otherwise.
std::optional<std::string> unattended_host_change_refusal(const std::filesystem::path& host_path,
                                                          const ToolContext& context);

// Which changes a run with an approval card asks the user for.
enum class ApprovalScope {
  outside_shell_workspace,  // writes and edits: the shell's own workspace is the run's to change
  every_target,             // deletions, wherever they are
};

// The one guard of every file change a tool makes: a host file that a store
// of the application owns is refused in every run (data_folder_store_refusal),
// a run without an approval card refuses what unattended_host_change_refusal
// names, and a run with one asks the user as `scope` says. `host_path` is
// null for memory and skill files. The refusal, or the approval's answer, as
// the tool's result text. Reads the file system (it may walk the home's
// private places for a hard link): on the blocking pool.
Result<void> admit_file_change(std::string_view tool, const std::filesystem::path* host_path,
                               const json::Value& arguments, const ToolContext& context,
                               const StoreFileRefusals& texts, ApprovalScope scope);

// admit_file_change for a host file, which is checked as written and as
// normalize_safe_path resolves it once; the change must then go through
// that checked form, which is never resolved again (a folder swapped for a
// link after the checks fails the change). `failure` words a path that has
// no such form (a missing folder). Blocking, as admit_file_change.
Result<CheckedPath> admit_host_file_change(std::string_view tool, const std::filesystem::path& host_path,
                                           const json::Value& arguments, const ToolContext& context,
                                           const StoreFileRefusals& texts, ApprovalScope scope,
                                           const std::function<std::string(const SafeFileError&)>& failure);

// "memory-changed" or "skills-changed" with the empty object; a failure to
// deliver is logged and does not change the call's outcome.
void announce_change(const ToolContext& context, std::string_view event);

// The memory store's id of a file under data_dir/memory: "memory/" and the
// rest with "/" separators, whatever form the model wrote.
std::string memory_document_id(const std::filesystem::path& memory_file, const std::filesystem::path& data_dir);

// A file name ending in ".md", letter case aside.
bool has_markdown_extension(std::string_view file_name);

}  // namespace orvane::agent
