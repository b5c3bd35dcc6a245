#include "sandbox/git_settings.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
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

bool signs_in(const Setting& setting) {
  const std::string section = lower(setting.section);
  const std::string name = lower(setting.name);
  if (section == "credential" || section == "include" || section == "includeif") return true;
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

}  // namespace git_settings

std::string git_settings_without_sign_ins(std::string_view listed) {
  using namespace git_settings;
  std::string text;
  std::string current_header;
  auto next_field = [&](std::size_t& start) {
    const std::size_t end = std::min(listed.find('\0', start), listed.size());
    const std::string_view field = listed.substr(start, end - start);
    start = end + 1;
    return field;
  };
  for (std::size_t start = 0; start < listed.size();) {
    const std::string_view scope = next_field(start);
    if (start > listed.size()) break;
    const Setting setting = setting_of(next_field(start));
    // The repository's own settings are the repository's, read from it where it is.
    if (scope != "system" && scope != "global") continue;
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

std::string listed_git_settings(const std::filesystem::path& current_dir) {
  std::filesystem::path git;
  for (const char* candidate : {"/usr/bin/git", "/usr/local/bin/git", "/bin/git"}) {
    if (::access(candidate, X_OK) == 0) {
      git = candidate;
      break;
    }
  }
  if (git.empty()) return {};
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (null_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, null_fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null_fd, STDERR_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, current_dir.c_str());
  std::vector<std::string> args = {git.string(), "config", "--list", "--includes", "--show-scope", "-z"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (null_fd >= 0) ::close(null_fd);
  std::string listed;
  if (spawned == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      listed.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) listed.clear();
  }
  ::close(out[0]);
  return listed;
}

}  // namespace orvane::sandbox
