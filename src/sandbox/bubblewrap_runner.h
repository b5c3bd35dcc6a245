#pragma once
// The body of the sandbox runner: runs one command so that it can read what
// the user can read but write only inside its workspace and a private
// temporary folder. It has no capabilities (also when the runner is root), no
// network, no Unix sockets, an empty /run and runtime folder, its own PID
// namespace that ends with the runner, and no descriptors beyond the standard
// three. Built on bubblewrap; there is no unsandboxed fallback.
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace orvane::sandbox {

// What the runner needs from its surroundings; tests point it elsewhere.
struct SandboxHost {
  std::filesystem::path bwrap{};      // empty: looked up in PATH, then /usr/bin and /bin
  std::filesystem::path temp_root{};  // empty: $TMPDIR when it names a folder, else /tmp
  std::filesystem::path runtime_dir{};  // empty: $XDG_RUNTIME_DIR when set
  std::filesystem::path config_dir{};   // empty: the application's configuration folder
  std::filesystem::path home{};         // empty: the user's home folder
};

// Runs `argv` (program first) in `current_dir` and returns its exit code (a
// signal death counts as 128 + signal), or the runner's own error text.
// Blocks until the command and everything it started have ended.
Result<int> run_assistant_sandbox_runner(const std::vector<std::string>& argv,
                                         const std::filesystem::path& current_dir, const std::string& workspace,
                                         const SandboxHost& host = {});

// The command's private temporary folder: a tmpfs of the sandbox's own at a
// fixed path, so that no folder of the host's has to be created or mounted
// over for it, whoever owns the folders around the host's temporary folder.
inline constexpr const char* kSandboxPrivateTemp = "/run/orvane-assistant-tmp";

// Below the home: the folder where programs keep what they can make again.
inline constexpr const char* kSandboxHomeCache = ".cache";
// Below the home: mise's state, which its commands write (the
// configurations it has seen); the command's own, forgotten after it.
inline constexpr const char* kSandboxHomeMiseState = ".local/state/mise";

// A link the sandbox makes again as it is.
struct SandboxLink {
  std::filesystem::path path;
  std::filesystem::path target;  // as the link holds it

  bool operator==(const SandboxLink&) const = default;
};

// A file the sandbox shows with a text of its own, read-only.
struct SandboxTextFile {
  std::filesystem::path path;
  std::string text;

  bool operator==(const SandboxTextFile&) const = default;
};

// Where one run's folders are, all absolute and canonical. The home is
// closed by default: an empty folder of the sandbox's own with its visible
// entries shown again, so that its hidden entries cost nothing, however
// many (closed_home.h: unless it holds more visible entries than hidden
// ones, where each hidden one is closed on its own, as a private place);
// what is closed or shown again beside is a bounded list, never a walk of
// the home.
struct SandboxLayout {
  std::filesystem::path workspace;
  std::filesystem::path runtime_dir;  // empty: none to hide beyond /run
  std::filesystem::path current_dir;
  // The host's temporary folders (/tmp, and $TMPDIR's folder): replaced by
  // an empty one of the sandbox's own, which the command may write.
  std::vector<std::filesystem::path> host_temp_dirs{};
  // Inside those, shown again read-only: the application's data folder, and
  // the home when it is not laid out (below).
  std::vector<std::filesystem::path> kept_dirs{};
  // Empty: no home to lay out. Else a read-only folder of the sandbox's own
  // holding the home's visible entries, each as it is (one bind each; its
  // links made again), of its hidden entries only the links to a device
  // (~/.bash_history -> /dev/null), and an empty cache folder
  // (kSandboxHomeCache) and mise's state (kSandboxHomeMiseState) that the
  // command may fill, forgotten after it.
  std::filesystem::path home{};
  std::vector<std::filesystem::path> home_entries{};
  std::vector<SandboxLink> home_links{};
  // Outside the home's hidden part, the home's other private places
  // (core::home_private_places: where its hidden entries lead, the XDG
  // folders; with no home laid out, its hidden entries too), less the toolchains (toolchain_places.h): files read as
  // empty, folders as empty folders (of the sandbox's own, which the command
  // may fill).
  std::vector<std::filesystem::path> private_files{};
  std::vector<std::filesystem::path> private_dirs{};
  // Inside the home's hidden part or those, shown again read-only: the
  // places of a shell run's programs, the toolchains and the application's
  // data folder.
  std::vector<std::filesystem::path> reopened_dirs{};
  // The application's configuration and its backups, which hold the API
  // keys, its Codex sign-in, the home's credential files and the
  // toolchains' sign-ins: the command finds them empty, whatever was shown
  // again. Only those that exist and that nothing else closes.
  std::vector<std::filesystem::path> hidden_files{};
  std::vector<std::filesystem::path> hidden_dirs{};
  // The files of the user's and the system's git settings, each without
  // what signs in (git_settings.h), where the command's git reads it: in
  // its own place, or as git names it in the home's hidden part when the
  // home is laid out (that part is absent there). They take the place of
  // what would close them.
  std::vector<SandboxTextFile> git_settings{};
};

// The layout of one run, as the runner finds it now: the workspace checked
// (an existing folder that does not hold the host's temporary folder), the
// places hidden and shown again. Reads the file system.
Result<SandboxLayout> sandbox_layout(const std::filesystem::path& current_dir, const std::string& workspace,
                                     const SandboxHost& host = {});

// The files the layout closes, each of which reads as an empty file.
std::size_t closed_file_count(const SandboxLayout& layout);

// The bubblewrap argument vector for one run (without the bwrap program
// itself). `empty_inputs`: closed_file_count descriptors open at their end
// (on /dev/null), which bubblewrap reads and closes, one for each closed file.
// `git_settings_fds`: one descriptor at the start of each of the layout's
// git settings files, in their order (fewer: the others are left out).
std::vector<std::string> bubblewrap_arguments(const SandboxLayout& layout, const std::vector<std::string>& argv,
                                              int status_fd, int filter_fd, const std::vector<int>& empty_inputs,
                                              const std::vector<int>& git_settings_fds = {});

}  // namespace orvane::sandbox
