#include "sandbox/bubblewrap_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <system_error>

#include "core/config_dir.h"
#include "core/credential_files.h"
#include "core/path_within.h"
#include "core/system_error.h"
#include "sandbox/closed_home.h"
#include "sandbox/git_settings.h"
#include "sandbox/toolchain_places.h"
#include "sandbox/unix_socket_filter.h"

namespace orvane::sandbox {

namespace fs = std::filesystem;
using core::path_within;

namespace {

std::optional<fs::path> find_bwrap(const SandboxHost& host) {
  if (!host.bwrap.empty()) {
    if (::access(host.bwrap.c_str(), X_OK) == 0) return host.bwrap;
    return std::nullopt;
  }
  const char* path_env = std::getenv("PATH");
  std::string search = path_env && *path_env ? path_env : "";
  search += ":/usr/bin:/bin";
  size_t start = 0;
  while (start <= search.size()) {
    const size_t end = std::min(search.find(':', start), search.size());
    const std::string dir = search.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') {
      const fs::path candidate = fs::path(dir) / "bwrap";
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// The host's temporary folder, which the workspace must not hold. A TMPDIR
// that is relative, missing or out of the user's reach names no folder the
// command could write to, so /tmp stands in for it.
Result<fs::path> temp_root_of(const SandboxHost& host) {
  std::error_code ec;
  if (host.temp_root.empty()) {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && *tmpdir == '/') {
      const fs::path canonical = fs::canonical(tmpdir, ec);
      if (!ec && fs::is_directory(canonical, ec)) return canonical;
    }
  }
  const fs::path input = host.temp_root.empty() ? fs::path("/tmp") : host.temp_root;
  const fs::path canonical = fs::canonical(input, ec);
  if (ec) return fail("cannot canonicalize temp root (" + input.string() + "): " + core::system_error_text(ec));
  return canonical;
}

// The session's runtime folder (sockets of the bus, the keyring and other
// services), hidden inside the sandbox when it exists outside /run.
fs::path runtime_dir_of(const SandboxHost& host) {
  if (!host.runtime_dir.empty()) return host.runtime_dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return {};
  std::error_code ec;
  const fs::path canonical = fs::canonical(runtime, ec);
  return ec || !fs::is_directory(canonical, ec) ? fs::path() : canonical;
}

bool within_any(const fs::path& place, const std::vector<fs::path>& outers) {
  return std::any_of(outers.begin(), outers.end(), [&](const fs::path& outer) { return path_within(place, outer); });
}

// A file (read as empty) or a folder (empty) where it exists, at its
// canonical place, unless `left_open` says otherwise.
template <typename LeftOpen>
void hide(const fs::path& path, std::vector<fs::path>& files, std::vector<fs::path>& dirs, LeftOpen left_open) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec || left_open(canonical)) return;
  if (fs::is_directory(canonical, ec)) {
    dirs.push_back(canonical);
  } else if (fs::is_regular_file(canonical, ec)) {
    files.push_back(canonical);
  }
}

// The places named twice and those that lie inside another of `covers`, dropped: one mount covers them.
std::vector<fs::path> each_once(const std::vector<fs::path>& places, const std::vector<fs::path>& covers) {
  std::vector<fs::path> kept;
  for (const fs::path& place : places) {
    const bool covered = std::any_of(covers.begin(), covers.end(), [&](const fs::path& cover) {
      return cover != place && path_within(place, cover);
    });
    if (!covered && std::find(kept.begin(), kept.end(), place) == kept.end()) kept.push_back(place);
  }
  return kept;
}

// The home's closed part: below its hidden entries, and where they lead.
struct ClosedPlaces {
  fs::path home;  // empty: no home laid out
  std::vector<fs::path> elsewhere{};  // canonical, outside the home's hidden part

  bool hold(const fs::path& canonical) const {
    return (!home.empty() && lies_in_hidden_part(canonical, home)) || within_any(canonical, elsewhere);
  }
};

// The places shown again read-only, canonical, as files or folders; a
// toolchain that is a link in the home's hidden part is made again there,
// to where it leads: its own text may pass through closed places
// (~/.nix-profile -> ~/.local/state/nix/profiles/profile -> /nix/store/...).
std::vector<fs::path> shown_places(const std::vector<fs::path>& places, const fs::path& home,
                                   std::vector<SandboxLink>& links) {
  std::vector<fs::path> shown;
  for (const fs::path& place : places) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(place, ec);
    if (ec || !(fs::is_directory(canonical, ec) || fs::is_regular_file(canonical, ec))) continue;
    shown.push_back(canonical);
    if (!home.empty() && fs::is_symlink(fs::symlink_status(place, ec)) && lies_in_hidden_part(place, home)) {
      links.push_back({place, canonical});
    }
  }
  return shown;
}

// The home's private places beside its hidden part (where hidden entries
// lead, the XDG folders), closed, less the toolchains and the application's
// data folder, which are shown again where something closes them. Returns
// the toolchains, whose sign-ins stay closed.
ToolchainPlaces add_private_places(const fs::path& home, const std::optional<fs::path>& config_dir,
                                   SandboxLayout& layout, ClosedPlaces& closed) {
  const core::HomePrivatePlaces places = core::home_private_places(home);
  std::vector<fs::path> private_files, private_dirs;
  auto in_hidden_part = [&](const fs::path& canonical) { return closed.hold(canonical); };
  for (const fs::path& place : places.closed) {
    // A hidden entry that is no link lies in the closed home as written: nothing to resolve.
    std::error_code ec;
    if (place.parent_path() == layout.home && lies_in_hidden_part(place, layout.home) &&
        !fs::is_symlink(fs::symlink_status(place, ec))) {
      continue;
    }
    hide(place, private_files, private_dirs, in_hidden_part);
  }
  // Before anything is left open, all of them count as closed for the toolchains of PATH.
  closed.elsewhere = private_dirs;
  closed.elsewhere.insert(closed.elsewhere.end(), private_files.begin(), private_files.end());
  const char* path_variable = std::getenv("PATH");
  ToolchainPlaces toolchains =
      toolchain_places(home, path_variable ? path_variable : "", [&](const fs::path& place) { return closed.hold(place); });
  std::vector<fs::path> reopened = places.reopened;
  reopened.insert(reopened.end(), toolchains.places.begin(), toolchains.places.end());
  if (config_dir) reopened.push_back(*config_dir);
  const std::vector<fs::path> shown = shown_places(reopened, layout.home, layout.home_links);
  // A toolchain that is a private place of its own is simply left open.
  auto is_shown = [&](const fs::path& place) { return std::find(shown.begin(), shown.end(), place) != shown.end(); };
  std::erase_if(private_files, is_shown);
  std::erase_if(private_dirs, is_shown);
  layout.private_files = each_once(private_files, private_dirs);
  layout.private_dirs = each_once(private_dirs, private_dirs);
  closed.elsewhere = layout.private_dirs;
  closed.elsewhere.insert(closed.elsewhere.end(), layout.private_files.begin(), layout.private_files.end());
  std::vector<fs::path> shown_in_closed;
  std::copy_if(shown.begin(), shown.end(), std::back_inserter(shown_in_closed),
               [&](const fs::path& place) { return closed.hold(place); });
  layout.reopened_dirs = each_once(shown_in_closed, shown_in_closed);
  return toolchains;
}

// What the command does not see of the host: its temporary folders, the
// home's hidden part and its other private places, the configuration and
// its backups, the app's Codex sign-in and the home's credential files;
// and what it sees again of them.
void add_hidden_places(const SandboxHost& host, const fs::path& temp_root, SandboxLayout& layout) {
  std::error_code ec;
  for (const fs::path& temp : {fs::path("/tmp"), temp_root}) {
    const fs::path canonical = fs::canonical(temp, ec);
    if (ec || canonical == canonical.root_path()) continue;
    if (std::find(layout.host_temp_dirs.begin(), layout.host_temp_dirs.end(), canonical) == layout.host_temp_dirs.end()) {
      layout.host_temp_dirs.push_back(canonical);
    }
  }
  const std::optional<fs::path> config_dir = host.config_dir.empty() ? core::app_config_dir_path() : host.config_dir;
  std::optional<fs::path> home = host.home.empty() ? core::home_dir() : host.home;
  if (const auto closed = home ? closed_home(*home) : std::nullopt) {
    layout.home = closed->home;
    layout.home_entries = closed->entries;
    layout.home_links = closed->links;
    home = closed->home;
  }
  // A home laid out closed takes what it shows from the host's; one closed entry by entry is kept whole.
  for (const auto& kept : {layout.home.empty() ? home : std::nullopt, config_dir}) {
    const fs::path canonical = kept ? fs::canonical(*kept, ec) : fs::path();
    if (!canonical.empty() && !ec && within_any(canonical, layout.host_temp_dirs) &&
        (layout.home.empty() || !path_within(canonical, layout.home)) &&
        std::find(layout.kept_dirs.begin(), layout.kept_dirs.end(), canonical) == layout.kept_dirs.end()) {
      layout.kept_dirs.push_back(canonical);
    }
  }
  ClosedPlaces closed{.home = layout.home};
  std::vector<fs::path> sign_ins;
  if (config_dir) {
    for (const char* name : {core::kConfigFileName, core::kConfigBackupsDirName, core::kCodexStoreDirName}) {
      sign_ins.push_back(*config_dir / name);
    }
  }
  if (home) {
    const ToolchainPlaces toolchains = add_private_places(*home, config_dir, layout, closed);
    const std::vector<fs::path> credentials = core::home_credential_paths(*home);
    sign_ins.insert(sign_ins.end(), credentials.begin(), credentials.end());
    sign_ins.insert(sign_ins.end(), toolchains.credential_files.begin(), toolchains.credential_files.end());
  }
  for (const fs::path& path : sign_ins) hide(path, layout.hidden_files, layout.hidden_dirs, [](const fs::path&) { return false; });
  // What the closed home or a private place already closes needs no mount of its own, unless something shown again holds it.
  auto already_closed = [&](const fs::path& place) {
    return closed.hold(place) && !within_any(place, layout.reopened_dirs) && !path_within(place, layout.workspace);
  };
  std::erase_if(layout.hidden_files, already_closed);
  std::erase_if(layout.hidden_dirs, already_closed);
}

// The git settings files where the command's git reads them. In a home
// laid out, its hidden part is absent, links and all: a file git names
// there is made where git names it. Elsewhere the links are the host's, and
// a file is shown where they lead.
void add_git_settings(const fs::path& home, SandboxLayout& layout) {
  for (GitSettingsFile& file : git_settings_files(home)) {
    fs::path place = file.canonical;
    const fs::path below = file.written.lexically_relative(home);
    if (!layout.home.empty() && !below.empty() && below.begin()->string().starts_with('.') && *below.begin() != "..") {
      place = layout.home / below;
    }
    if (std::any_of(layout.git_settings.begin(), layout.git_settings.end(),
                    [&](const SandboxTextFile& shown) { return shown.path == place; })) {
      continue;
    }
    // Its text takes the place of what would close it: a second mount on one file fails.
    std::erase(layout.private_files, place);
    std::erase(layout.hidden_files, place);
    layout.git_settings.push_back({place, std::move(file.text)});
  }
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data.remove_prefix(static_cast<size_t>(n));
  }
}

// bubblewrap's own complaint, as one line without its "bwrap: " tags.
std::string one_line(std::string text) {
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view part(text.data() + start, end - start);
    if (part.starts_with("bwrap: ")) part.remove_prefix(7);
    if (!part.empty()) {
      if (!line.empty()) line += "; ";
      line += part;
    }
    start = end + 1;
  }
  return line;
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Descriptors at their end, one for each file the sandbox closes.
struct EmptyInputs {
  std::vector<int> fds;
  EmptyInputs() = default;
  EmptyInputs(const EmptyInputs&) = delete;
  EmptyInputs& operator=(const EmptyInputs&) = delete;
  ~EmptyInputs() {
    for (int fd : fds) ::close(fd);
  }
  Result<void> open(std::size_t count) {
    while (fds.size() < count) {
      const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) return fail(core::system_error_text(errno));
      fds.push_back(fd);
    }
    return {};
  }
};

struct Pipe {
  int read = -1, write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

Result<void> open_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(core::system_error_text(errno));
  pipe.read = fds[0];
  pipe.write = fds[1];
  return {};
}

}  // namespace

std::size_t closed_file_count(const SandboxLayout& layout) {
  return layout.private_files.size() + layout.hidden_files.size();
}

std::vector<std::string> bubblewrap_arguments(const SandboxLayout& layout, const std::vector<std::string>& argv,
                                              int status_fd, int filter_fd, const std::vector<int>& empty_inputs,
                                              const std::vector<int>& git_settings_fds) {
  const std::string workspace = layout.workspace.string();
  const std::string private_temp = kSandboxPrivateTemp;
  std::vector<std::string> args = {
      // Read-only view of the whole system; fresh /dev and /proc (of the new
      // PID namespace only); an empty /run holding the private temporary folder.
      "--ro-bind", "/", "/",
      "--dev", "/dev",
      "--proc", "/proc",
      "--tmpfs", "/run",
      "--perms", "0700", "--tmpfs", private_temp,
  };
  // Each step may cover what an earlier one showed, so the order matters:
  // the host's temporary folders, then the home, then its other private
  // places, each with what is shown again inside it.
  auto show_read_only = [&](const std::vector<fs::path>& dirs, const char* bind = "--ro-bind") {
    for (const fs::path& dir : dirs) args.insert(args.end(), {bind, dir.string(), dir.string()});
  };
  auto close_temp_dirs = [&](bool in_home) {
    for (const fs::path& dir : layout.host_temp_dirs) {
      if ((!layout.home.empty() && path_within(dir, layout.home)) == in_home) args.insert(args.end(), {"--tmpfs", dir.string()});
    }
  };
  close_temp_dirs(false);
  show_read_only(layout.kept_dirs);
  if (!layout.home.empty()) {
    args.insert(args.end(), {"--tmpfs", layout.home.string()});
    for (const SandboxLink& link : layout.home_links) {
      args.insert(args.end(), {"--symlink", link.target.string(), link.path.string()});
    }
    // An entry removed since the home was read is left out.
    show_read_only(layout.home_entries, "--ro-bind-try");
    close_temp_dirs(true);
    for (const char* scratch : {kSandboxHomeCache, kSandboxHomeMiseState}) {
      args.insert(args.end(), {"--tmpfs", (layout.home / scratch).string()});
    }
  }
  // bubblewrap writes what it reads from the descriptor (nothing) to a file
  // of its own and binds that: a bind of the host's /dev/null would be a
  // device that reads "Permission denied".
  auto empty_input = empty_inputs.begin();
  auto show_empty = [&](const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
      if (empty_input == empty_inputs.end()) {
        // Too few descriptors given: closed all the same, if unreadable.
        args.insert(args.end(), {"--ro-bind", "/dev/null", file.string()});
      } else {
        args.insert(args.end(), {"--ro-bind-data", std::to_string(*empty_input++), file.string()});
      }
    }
  };
  show_empty(layout.private_files);
  for (const fs::path& dir : layout.private_dirs) args.insert(args.end(), {"--tmpfs", dir.string()});
  show_read_only(layout.reopened_dirs);
  if (!layout.runtime_dir.empty()) args.insert(args.end(), {"--tmpfs", layout.runtime_dir.string()});
  args.insert(args.end(), {"--bind", workspace, workspace});
  // After the workspace, so that a workspace holding the configuration does not show it again.
  show_empty(layout.hidden_files);
  for (const fs::path& dir : layout.hidden_dirs) args.insert(args.end(), {"--tmpfs", dir.string()});
  for (std::size_t i = 0; i < layout.git_settings.size() && i < git_settings_fds.size(); ++i) {
    args.insert(args.end(), {"--ro-bind-data", std::to_string(git_settings_fds[i]), layout.git_settings[i].path.string()});
  }
  // Last, once every mount point in it is made: what the command wrote there
  // would be lost with the sandbox. A workspace that holds the home stays writable.
  if (!layout.home.empty() && !path_within(layout.home, layout.workspace)) {
    args.insert(args.end(), {"--remount-ro", layout.home.string()});
  }
  args.insert(args.end(), {
      // No network, own PID namespace; the command and its children end with the runner.
      "--unshare-all",
      "--die-with-parent",
      // Root keeps its capabilities in the sandbox unless they are dropped.
      "--cap-drop", "ALL",
      "--seccomp", std::to_string(filter_fd),
      // No controlling terminal, so the command cannot push keystrokes into ours.
      "--new-session",
      "--chdir", layout.current_dir.string(),
      "--setenv", "TMPDIR", private_temp,
      "--setenv", "TMP", private_temp,
      "--setenv", "TEMP", private_temp,
      "--json-status-fd", std::to_string(status_fd),
      "--",
  });
  args.insert(args.end(), argv.begin(), argv.end());
  return args;
}

Result<SandboxLayout> sandbox_layout(const fs::path& current_dir, const std::string& workspace, const SandboxHost& host) {
  std::error_code ec;
  if (!fs::is_directory(workspace, ec)) return fail("workspace is not an existing directory: " + workspace);
  const fs::path workspace_path = fs::canonical(workspace, ec);
  if (ec) return fail("cannot canonicalize workspace (" + workspace + "): " + core::system_error_text(ec));
  const auto temp_root = temp_root_of(host);
  if (!temp_root) return fail(temp_root.error());
  // A workspace holding the host's temporary folder would let the command
  // plant files where the user's other programs look for theirs.
  if (path_within(*temp_root, workspace_path)) {
    return fail("workspace must not contain the temp root: workspace=" + workspace_path.string() +
                ", temp=" + temp_root->string());
  }
  SandboxLayout layout{.workspace = workspace_path, .runtime_dir = runtime_dir_of(host), .current_dir = current_dir};
  add_hidden_places(host, *temp_root, layout);
  const std::optional<fs::path> home = host.home.empty() ? core::home_dir() : host.home;
  if (home) add_git_settings(*home, layout);
  return layout;
}

Result<int> run_assistant_sandbox_runner(const std::vector<std::string>& argv, const fs::path& current_dir,
                                         const std::string& workspace, const SandboxHost& host) {
  auto laid_out = sandbox_layout(current_dir, workspace, host);
  if (!laid_out) return fail(laid_out.error());
  const SandboxLayout& layout = *laid_out;
  const auto bwrap = find_bwrap(host);
  if (!bwrap) return fail("bubblewrap (bwrap) is not installed; sandboxed commands cannot run");

  Pipe status, errors;
  if (auto opened = open_pipe(status); !opened) return fail("cannot create sandbox status pipe: " + opened.error());
  if (auto opened = open_pipe(errors); !opened) return fail("cannot create sandbox error pipe: " + opened.error());
  auto filter = unix_socket_filter_fd();
  if (!filter) return fail(filter.error());
  const Descriptor filter_fd{*filter};

  EmptyInputs empty_inputs;
  if (auto opened = empty_inputs.open(closed_file_count(layout)); !opened) {
    return fail("cannot open /dev/null for the sandbox's closed files: " + opened.error());
  }
  std::vector<Descriptor> git_settings(layout.git_settings.size());
  std::vector<int> git_settings_fds;
  for (std::size_t i = 0; i < layout.git_settings.size(); ++i) {
    git_settings[i].fd = ::memfd_create("orvane-git-settings", MFD_CLOEXEC);
    if (git_settings[i].fd < 0) return fail("cannot hold the git settings for the sandbox: " + core::system_error_text(errno));
    write_all(git_settings[i].fd, layout.git_settings[i].text);
    ::lseek(git_settings[i].fd, 0, SEEK_SET);
    git_settings_fds.push_back(git_settings[i].fd);
  }
  std::vector<std::string> args =
      bubblewrap_arguments(layout, argv, status.write, filter_fd.fd, empty_inputs.fds, git_settings_fds);
  args.insert(args.begin(), bwrap->string());
  std::vector<char*> c_args;
  for (auto& arg : args) c_args.push_back(arg.data());
  c_args.push_back(nullptr);

  // posix_spawn rather than fork: bubblewrap starts without a copy of this
  // process's memory map first. The status pipe and the closed files' inputs
  // stay open in it (a dup2 onto itself clears close-on-exec); its standard
  // error is the error pipe.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, status.write, status.write);
  for (int fd : empty_inputs.fds) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  for (int fd : git_settings_fds) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  posix_spawn_file_actions_adddup2(&actions, errors.write, STDERR_FILENO);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, c_args[0], &actions, nullptr, c_args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return fail("cannot start bubblewrap: " + core::system_error_text(spawned));
  ::close(status.write);
  status.write = -1;
  ::close(errors.write);
  errors.write = -1;

  // bubblewrap's own messages are held back until it reports the sandbox's
  // first process; from then on standard error passes straight through. That
  // process sets the sandbox up before it runs the command, and bubblewrap
  // reports an exit code only for a command that ran: without one, what came
  // on standard error is bubblewrap's, and its first 4 KiB give the reason.
  ::signal(SIGPIPE, SIG_IGN);
  constexpr std::size_t kKeptSetupErrors = 4096;
  bool started = false;
  std::string status_text, held_errors;
  pollfd fds[2] = {{status.read, POLLIN, 0}, {errors.read, POLLIN, 0}};
  int open_streams = 2;
  char buffer[4096];
  while (open_streams > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open_streams;
        continue;
      }
      const std::string_view chunk(buffer, static_cast<size_t>(n));
      if (i == 0) {
        status_text += chunk;
        if (!started && status_text.find("\"child-pid\"") != std::string::npos) {
          started = true;
          write_all(STDERR_FILENO, held_errors);
        }
      } else if (started) {
        write_all(STDERR_FILENO, chunk);
        if (held_errors.size() < kKeptSetupErrors) held_errors += chunk.substr(0, kKeptSetupErrors - held_errors.size());
      } else {
        held_errors += chunk;
      }
    }
  }

  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0) {
    if (errno != EINTR) return fail("cannot wait for bubblewrap: " + core::system_error_text(errno));
  }
  if (status_text.find("\"exit-code\"") == std::string::npos) {
    std::string reason = WIFSIGNALED(wait_status) ? std::string() : one_line(held_errors);
    if (reason.empty()) {
      reason = WIFSIGNALED(wait_status) ? "bubblewrap was killed by signal " + std::to_string(WTERMSIG(wait_status))
                                        : "bubblewrap exited with code " + std::to_string(WEXITSTATUS(wait_status));
    }
    return fail("cannot start the sandbox: " + reason);
  }
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return WEXITSTATUS(wait_status);
}

}  // namespace orvane::sandbox
