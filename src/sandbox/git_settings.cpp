#include "sandbox/git_settings.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

extern char** environ;

namespace orvane::sandbox {

namespace git_settings {

struct Setting {
  std::string_view section, subsection, name, value;
  bool has_value;
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

// A URL with a user's part before its host ("https://me:token@host/",
// "https://token@host/"), which signs in wherever it is used.
bool holds_user_information(std::string_view text) {
  for (std::size_t at = text.find("://"); at != std::string_view::npos; at = text.find("://", at + 3)) {
    const std::size_t authority = at + 3;
    const std::size_t end = std::min(text.find_first_of("/?# \t", authority), text.size());
    if (text.substr(authority, end - authority).find('@') != std::string_view::npos) return true;
  }
  return false;
}

// Names of settings that hold what signs in (sendemail.smtpPass,
// github.token, hub.oauthtoken, core.askPass).
constexpr std::array<std::string_view, 4> kSignInWords = {"pass", "token", "secret", "credential"};

// An include, which names another file of settings.
bool is_include(const Setting& setting) {
  const std::string section = lower(setting.section);
  return (section == "include" || section == "includeif") && lower(setting.name) == "path";
}

bool signs_in(const Setting& setting) {
  const std::string section = lower(setting.section);
  const std::string name = lower(setting.name);
  if (section == "credential") return true;
  if (section == "url" && holds_user_information(setting.subsection)) return true;
  if (section == "http" && name == "extraheader") return true;
  if (std::any_of(kSignInWords.begin(), kSignInWords.end(), [&](std::string_view word) { return name.find(word) != std::string::npos; })) {
    return true;
  }
  return holds_user_information(setting.value);
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// One entry of the listing: "section[.subsection].name", then a line break and the value unless it has none.
Setting setting_of(std::string_view entry) {
  const std::size_t line_break = entry.find('\n');
  const std::string_view key = entry.substr(0, line_break);
  const std::size_t first_dot = key.find('.'), last_dot = key.rfind('.');
  Setting setting{.section = key.substr(0, first_dot),
                  .subsection = {},
                  .name = last_dot == std::string_view::npos ? std::string_view() : key.substr(last_dot + 1),
                  .value = line_break == std::string_view::npos ? std::string_view() : entry.substr(line_break + 1),
                  .has_value = line_break != std::string_view::npos};
  if (first_dot != std::string_view::npos && last_dot > first_dot) {
    setting.subsection = key.substr(first_dot + 1, last_dot - first_dot - 1);
  }
  return setting;
}


std::vector<std::string_view> fields_of(std::string_view listed) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0; start < listed.size();) {
    const std::size_t end = std::min(listed.find('\0', start), listed.size());
    fields.push_back(listed.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// What the host's git prints for `args`, run in the root folder (no
// repository's settings) with the runner's environment; none when it fails.
std::optional<std::string> git_output(std::vector<std::string> args) {
  std::filesystem::path git;
  for (const char* candidate : {"/usr/bin/git", "/usr/local/bin/git", "/bin/git"}) {
    if (::access(candidate, X_OK) == 0) {
      git = candidate;
      break;
    }
  }
  if (git.empty()) return std::nullopt;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (null_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, null_fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null_fd, STDERR_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  args.insert(args.begin(), git.string());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (null_fd >= 0) ::close(null_fd);
  std::optional<std::string> output;
  if (spawned == 0) {
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) output = std::move(text);
  }
  ::close(out[0]);
  return output;
}

// Where an include's path leads, as git reads it: "~/" from the home, a
// relative path from the folder of the file as git named it.
std::filesystem::path include_target(std::string_view value, const std::filesystem::path& file,
                                     const std::filesystem::path& home) {
  if (value.starts_with("~/")) return (home / value.substr(2)).lexically_normal();
  const std::filesystem::path path(value);
  return (path.is_absolute() ? path : file.parent_path() / path).lexically_normal();
}

// Git follows includes ten deep.
constexpr int kIncludeDepth = 10;

}  // namespace git_settings

std::string git_file_without_sign_ins(std::string_view listed) {
  using namespace git_settings;
  std::string text;
  std::string current_header;
  for (const std::string_view entry : fields_of(listed)) {
    const Setting setting = setting_of(entry);
    if (setting.section.empty() || setting.name.empty() || signs_in(setting)) continue;
    std::string header = "[" + std::string(setting.section);
    if (!setting.subsection.empty()) header += " " + quoted(setting.subsection);
    header += "]\n";
    if (header != current_header) text += current_header = header;
    text += "\t" + std::string(setting.name);
    text += setting.has_value ? " = " + quoted(setting.value) + "\n" : "\n";
  }
  return text;
}

std::vector<GitSettingsFile> git_settings_files(const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  using namespace git_settings;
  // The files git reads, by where their settings come from ("scope", "file:<path>", "key\nvalue").
  std::vector<std::pair<fs::path, int>> pending;
  if (const auto listed = git_output({"config", "--list", "--show-origin", "--show-scope", "-z"})) {
    const std::vector<std::string_view> fields = fields_of(*listed);
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
      const std::string_view scope = fields[i], origin = fields[i + 1];
      if ((scope == "system" || scope == "global") && origin.starts_with("file:")) {
        pending.emplace_back(fs::path(origin.substr(5)).lexically_normal(), 0);
      }
    }
  }
  // Where git looks by default, also when the listing failed (a file it cannot read): none is shown unfiltered.
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  for (const fs::path& usual : {fs::path("/etc/gitconfig"), home / ".gitconfig",
                                (config_home != nullptr && *config_home == '/' ? fs::path(config_home) : home / ".config") /
                                    "git/config"}) {
    pending.emplace_back(usual.lexically_normal(), 0);
  }
  std::vector<GitSettingsFile> files;
  for (std::size_t next = 0; next < pending.size(); ++next) {
    const auto [written, depth] = pending[next];
    std::error_code error;
    const fs::path canonical = fs::canonical(written, error);
    if (error || !fs::is_regular_file(canonical, error)) continue;
    if (std::any_of(files.begin(), files.end(), [&](const GitSettingsFile& file) { return file.written == written; })) {
      continue;
    }
    const std::optional<std::string> listed = git_output({"config", "--file", written.string(), "--list", "-z"});
    GitSettingsFile file{.written = written, .canonical = canonical, .text = listed ? git_file_without_sign_ins(*listed) : ""};
    if (listed && depth < kIncludeDepth) {
      for (const std::string_view entry : fields_of(*listed)) {
        const Setting setting = setting_of(entry);
        if (is_include(setting) && setting.has_value) pending.emplace_back(include_target(setting.value, written, home), depth + 1);
      }
    }
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace orvane::sandbox
