#include "agent_tools/file_change_support.h"

#include <sys/stat.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <vector>

#include "agent/destructive_approval.h"
#include "agent/paths/agent_paths.h"
#include "agent_records/log_target.h"
#include "agent_tools/shell_startup_sources.h"
#include "config/store/data_folder_files.h"
#include "core/config_dir.h"
#include "core/events.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::agent {

namespace file_change_support {

namespace fs = std::filesystem;

// The folder the login shell puts on PATH beside the session's own: Debian's
// and Ubuntu's default ~/.profile add it whenever it exists at login, so
// one made now is on PATH from the next login on. (~/.local/bin, which it
// adds too, lies in a hidden folder of the home.)
constexpr std::string_view kLoginShellPathFolder = "bin";
// The XDG folders the desktop reads beside those of the home's private
// places (core::home_private_places), where the environment points them.
constexpr std::array<std::string_view, 2> kXdgFolderVariables = {"XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
constexpr std::array<std::string_view, 2> kXdgFolderListVariables = {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS"};
// Files that Python runs whenever it starts with their folder on its path
// (site-packages, the user's site folder, a venv): by name, wherever they are.
constexpr std::array<std::string_view, 2> kInterpreterStartupNames = {"sitecustomize.py", "usercustomize.py"};
constexpr std::string_view kPathConfigurationSuffix = ".pth";
// Folders of installed code, which a program's start runs: Python's (a .pth
// file's import runs at every start of the interpreter), a project's or
// Node's node_modules (whatever requires the package), the scripts conda
// runs when it activates or leaves an environment, and the shell scripts of
// a conda (miniconda, miniforge, mambaforge) install that its init block in
// the shell's start-up files sources.
constexpr std::array<std::string_view, 3> kInstalledCodeFolders = {"site-packages", "dist-packages", "node_modules"};
constexpr std::array<std::string_view, 3> kCondaActivationFolder = {"etc", "conda", "activate.d"};
constexpr std::array<std::string_view, 3> kCondaDeactivationFolder = {"etc", "conda", "deactivate.d"};
constexpr std::array<std::string_view, 2> kInstallProfileFolder = {"etc", "profile.d"};
constexpr std::array<std::span<const std::string_view>, 3> kInstalledCodeFolderPaths = {
    kCondaActivationFolder, kCondaDeactivationFolder, kInstallProfileFolder};
// A virtual environment's marker beside its bin/ folder (activate, pip, python).
constexpr std::string_view kVirtualEnvironmentMarker = "pyvenv.cfg";

std::vector<std::string_view> split_colons(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(':', start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string_view env_text(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? std::string_view(value) : std::string_view();
}

// Places whose files run or configure the user's session beside the home's
// private places: every PATH entry (an empty or relative one means the
// working folder, as the shell takes it), the login shell's addition and
// the XDG folders the environment names (relative values are invalid and
// count as unset, as the desktop takes them). Each counts where it is
// written and where its links lead.
std::vector<fs::path> session_places(const std::optional<fs::path>& home) {
  std::vector<fs::path> places;
  std::error_code error;
  for (std::string_view entry : split_colons(env_text("PATH"))) {
    places.push_back(fs::absolute(entry.empty() ? fs::path(".") : fs::path(entry), error));
  }
  if (home) places.push_back(*home / kLoginShellPathFolder);
  for (std::string_view variable : kXdgFolderVariables) {
    if (const fs::path folder(env_text(variable)); folder.is_absolute()) places.push_back(folder);
  }
  for (std::string_view name : kXdgFolderListVariables) {
    for (std::string_view entry : split_colons(env_text(name))) {
      if (const fs::path folder(entry); folder.is_absolute()) places.push_back(folder);
    }
  }
  return places;
}

bool is_interpreter_startup_name(const fs::path& name) {
  const std::string lower = core::ascii_lower(name.string());
  return lower.ends_with(kPathConfigurationSuffix) ||
         std::find(kInterpreterStartupNames.begin(), kInterpreterStartupNames.end(), lower) != kInterpreterStartupNames.end();
}

// Installed code in the path: a folder of it on the way, or a venv's bin/
// folder (one whose parent holds the venv's marker).
bool lies_in_installed_code(const fs::path& path) {
  const std::vector<fs::path> parts(path.begin(), path.end());
  std::vector<std::string> lowered;
  for (const fs::path& part : parts) lowered.push_back(core::ascii_lower(part.string()));
  fs::path prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (std::find(kInstalledCodeFolders.begin(), kInstalledCodeFolders.end(), lowered[i]) != kInstalledCodeFolders.end()) {
      return true;
    }
    for (const auto& folders : kInstalledCodeFolderPaths) {
      if (i + folders.size() <= lowered.size() && std::equal(folders.begin(), folders.end(), lowered.begin() + i)) return true;
    }
    std::error_code error;
    if (lowered[i] == "bin" && !prefix.empty() && fs::exists(prefix / kVirtualEnvironmentMarker, error)) return true;
    prefix /= parts[i];
  }
  return false;
}

// Python's start-up files and installed code of any kind, by the path written or the one a link leads to.
bool is_startup_or_installed_code(const fs::path& path) {
  const auto resolved = resolve_through_existing_ancestor(path);
  for (const fs::path& form : {path.lexically_normal(), resolved.value_or(path)}) {
    if (is_interpreter_startup_name(form.filename()) || lies_in_installed_code(form)) return true;
  }
  return false;
}

// A file that runs when named (any execute bit on it, or on what a link names).
bool is_executable_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && (info.st_mode & 0111) != 0;
}

// A change that could make code run in the user's session later: an
// executable file, an interpreter's start-up file or installed code, a file
// the shells' start-up files source, a file in a private place of the home
// (its start-up files and settings, where they link to, hard links of them),
// in a PATH folder or in an XDG folder.
bool changes_what_the_session_runs(const fs::path& path, const fs::path& data_dir, const std::optional<fs::path>& home) {
  if (is_executable_file(path) || is_startup_or_installed_code(path)) return true;
  if (home && is_sourced_at_shell_start(path, *home)) return true;
  if (lies_in_private_place(path, data_dir, home, PrivatePlaceUse::write)) return true;
  const std::vector<fs::path> places = session_places(home);
  return std::any_of(places.begin(), places.end(), [&](const fs::path& place) { return lies_within(path, place); });
}

}  // namespace file_change_support

std::optional<std::string> data_folder_store_refusal(const std::filesystem::path& host_path,
                                                     const std::filesystem::path& data_dir, const StoreFileRefusals& texts) {
  if (is_transcription_store_path(host_path, data_dir)) return std::string(texts.transcriptions);
  if (is_config_store_path(host_path, data_dir)) return std::string(texts.config);
  const auto below = below_data_folder(host_path, data_dir);
  if (!below || config::data_folder_owner(*below) == config::DataFolderOwner::none) return std::nullopt;
  return fmt::format(fmt::runtime(texts.other), below->generic_string());
}

std::optional<std::string> unattended_host_change_refusal(const std::filesystem::path& host_path,
                                                          const ToolContext& context) {
  if (context.approval_store) return std::nullopt;
  const auto home = core::home_dir();
  if (is_user_document_path(host_path, context.data_dir, home) &&
      !file_change_support::changes_what_the_session_runs(host_path, context.data_dir, home)) {
    return std::nullopt;
  }
  return fmt::format(
      "Host change blocked: without the user's approval, files are changed only among the user's own documents under "
      "the home folder, never in hidden files or folders or where they lead, executable files, shell or Python start-up "
      "files, installed code (Python packages, node_modules, conda's activation scripts), folders on PATH, the desktop's settings folders, the app's data folder or outside "
      "the home folder: {}. Tell the user to "
      "make this change, or to do it in Assistant Chat.",
      host_path.string());
}

namespace file_change_support {

// What a run with an approval card asks the user for a change of a file,
// which lies in the shell's workspace or not.
Result<void> approval_of(std::string_view tool, bool in_shell_workspace, const json::Value& arguments,
                         const ToolContext& context, ApprovalScope scope) {
  if (!context.approval_store) return {};
  if (scope == ApprovalScope::outside_shell_workspace && in_shell_workspace) return {};
  return require_destructive_approval(context.approval_store, tool, arguments);
}

std::optional<std::string> host_change_refusal(const std::filesystem::path& host_path, const ToolContext& context,
                                               const StoreFileRefusals& texts) {
  if (auto refused = data_folder_store_refusal(host_path, context.data_dir, texts)) return refused;
  return unattended_host_change_refusal(host_path, context);
}

}  // namespace file_change_support

Result<void> admit_file_change(std::string_view tool, const std::filesystem::path* host_path,
                               const json::Value& arguments, const ToolContext& context,
                               const StoreFileRefusals& texts, ApprovalScope scope) {
  if (host_path != nullptr) {
    if (auto refused = file_change_support::host_change_refusal(*host_path, context, texts)) return fail(std::move(*refused));
  }
  const bool in_workspace = host_path != nullptr && is_in_assistant_shell_workspace(*host_path, context.data_dir);
  return file_change_support::approval_of(tool, in_workspace, arguments, context, scope);
}

Result<CheckedPath> admit_host_file_change(std::string_view tool, const std::filesystem::path& host_path,
                                           const json::Value& arguments, const ToolContext& context,
                                           const StoreFileRefusals& texts, ApprovalScope scope,
                                           const std::function<std::string(const SafeFileError&)>& failure) {
  auto normalized = normalize_safe_path(host_path);
  if (!normalized) return fail(failure(normalized.error()));
  std::vector<std::filesystem::path> forms = {host_path};
  if (*normalized != host_path.lexically_normal()) forms.push_back(*normalized);
  for (const std::filesystem::path& form : forms) {
    if (auto refused = file_change_support::host_change_refusal(form, context, texts)) return fail(std::move(*refused));
  }
  // The workspace exemption counts only where both forms lie in it.
  const bool in_workspace = std::all_of(forms.begin(), forms.end(), [&](const std::filesystem::path& form) {
    return is_in_assistant_shell_workspace(form, context.data_dir);
  });
  if (auto approved = file_change_support::approval_of(tool, in_workspace, arguments, context, scope); !approved) {
    return fail(std::move(approved.error()));
  }
  return CheckedPath{std::move(*normalized)};
}

void announce_change(const ToolContext& context, std::string_view event) {
  if (context.events == nullptr) return;
  if (auto sent = core::emit_event_json(*context.events, event, nlohmann::json::object()); !sent) {
    log::warn(kLogTarget, "[Agent] Failed to emit {}: {}", event, sent.error());
  }
}

std::string memory_document_id(const std::filesystem::path& memory_file, const std::filesystem::path& data_dir) {
  const auto below = strip_root_ignore_case(memory_file, data_dir / "memory");
  const std::filesystem::path rest = below ? *below : memory_file.filename();
  return "memory/" + rest.generic_string();
}

bool has_markdown_extension(std::string_view file_name) {
  return file_name.size() >= 3 && core::ascii_lower(file_name.substr(file_name.size() - 3)) == ".md";
}

}  // namespace orvane::agent
