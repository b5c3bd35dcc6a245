/*
 * Answers questions about a command by looking at its text alone; nothing is expanded or run. The
 * word checks share one path: segments_of splits the command, command_word reduces each segment to
 * a bare lower-case program name, and that name is looked up in a list. The path check works
 * differently, searching the whole normalized text for known spellings of protected folders. No
 * state is kept, and the lists must stay in lower case because the text is lowered before it is
 * compared.
 */
#include "agent_tools/shell_checks.h"

#include <algorithm>
#include <array>
#include <vector>

#include "agent/tool_titles.h"
#include "core/text.h"

namespace orvane::agent {

namespace shell_checks {

// Matched anywhere in the text, since Chinese puts no spaces between words; the English words
// below must match a whole run of letters and digits.
constexpr std::array<std::string_view, 5> kChineseLockWords = {"命令", "终端", "脚本", "运行", "执行"};
constexpr std::array<std::string_view, 20> kEnglishLockWords = {
    "shell", "zsh", "bash", "command", "execute", "terminal", "script", "run", "git", "npm",
    "pip",   "pnpm", "yarn", "brew",   "node",    "curl",     "make",   "python", "docker", "cargo"};

// Kept in this order: the first match is the one reported.
constexpr std::array<std::string_view, 37> kDenylist = {
    "rm",          "dd",         "mkfs",         "shred",         "fdisk",         "parted",           "sudo",
    "su",          "doas",       "runas",        "shutdown",      "halt",          "reboot",           "poweroff",
    "init",        "pkill",      "killall",      "kill",          "del",           "erase",            "rd",
    "rmdir",       "format",     "diskpart",     "remove-item",   "ri",            "clear-content",    "clc",
    "format-volume", "clear-disk", "initialize-disk", "stop-computer", "restart-computer", "stop-process", "spps",
    "start-process", "set-executionpolicy"};
// Each of these is also in kDenylist. detect_destructive_command leaves them out so that
// find_deleting_command can send them to the approval gate instead of a flat refusal.
constexpr std::array<std::string_view, 9> kDeletingCommands = {"remove-item", "ri",    "rm",           "del", "erase",
                                                               "rd",          "rmdir", "clear-content", "clc"};

constexpr std::size_t kPreviewBytes = 80;

// Plain range tests, independent of the locale: no byte of a multi-byte UTF-8 character passes,
// whether char is signed or not.
bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_token_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

template <std::size_t N>
bool listed(std::string_view word, const std::array<std::string_view, N>& list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Text that begins with white space yields an empty token, so callers trim first.
std::string_view first_token(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && !is_token_space(text[end])) ++end;
  return text.substr(0, end);
}

// The command word of one segment: leading assignments skipped, quotes
// stripped, the part after the last folder separator, ASCII lower-cased.
std::string command_word(std::string_view segment) {
  // For ` FOO=1 "/usr/bin/RM" x` the assignment is skipped, the quotes go, the folder part goes,
  // and "rm" is left. Quotes are removed before the folder so that a closing quote does not stay
  // on the name.
  std::string_view token = first_token(skip_leading_env_assignments(core::trim_white_space(segment)));
  while (!token.empty() && (token.front() == '\'' || token.front() == '"')) token.remove_prefix(1);
  while (!token.empty() && (token.back() == '\'' || token.back() == '"')) token.remove_suffix(1);
  if (const std::size_t slash = token.find_last_of("/\\"); slash != std::string_view::npos) token.remove_prefix(slash + 1);
  return core::ascii_lower(token);
}

// Segments split at every "&&" and "||", and at each of `single_separators`.
std::vector<std::string_view> segments_of(std::string_view command, std::string_view single_separators) {
  // The views point into `command`, which must outlive them. At least one segment comes back, and
  // empty ones are kept: "a;;b" gives "a", "" and "b". Quotes are not tracked, so a separator
  // inside a quoted string splits as well.
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (std::size_t i = 0; i < command.size();) {
    const std::string_view rest = command.substr(i);
    std::size_t separator = 0;
    // The pairs are tested before the single characters; otherwise "a && b" with "&" among the
    // separators would split twice and add an empty segment.
    if (rest.starts_with("&&") || rest.starts_with("||")) {
      separator = 2;
    } else if (single_separators.find(command[i]) != std::string_view::npos) {
      separator = 1;
    }
    if (separator == 0) {
      ++i;
      continue;
    }
    segments.push_back(command.substr(start, i - start));
    i += separator;
    start = i;
  }
  segments.push_back(command.substr(start));
  return segments;
}

std::string normalized_for_paths(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ' ') {
      out += ' ';
      ++i;
    } else {
      out += text[i] == '\\' ? '/' : text[i];
    }
  }
  return core::unicode_lower(out);
}

// A root of "/" becomes empty, and the caller then puts exactly one slash before the entry.
std::string without_trailing_slashes(std::string root) {
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace shell_checks

bool shell_lock_lifted_by(std::string_view user_command) {
  using namespace shell_checks;
  const std::string lower = core::unicode_lower(user_command);
  if (std::any_of(kChineseLockWords.begin(), kChineseLockWords.end(),
                  [&](std::string_view word) { return lower.find(word) != std::string::npos; })) {
    return true;
  }
  for (std::size_t i = 0; i < lower.size();) {
    if (!is_ascii_alnum(lower[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < lower.size() && is_ascii_alnum(lower[end])) ++end;
    // The whole run has to match: "run ls" and "run-tests" lift the lock through "run", while
    // "running" does not.
    if (listed(std::string_view(lower).substr(i, end - i), kEnglishLockWords)) return true;
    i = end;
  }
  return false;
}

std::optional<std::string> split_shell_command_segments(std::string_view command, std::span<const std::string_view> names) {
  // Braces and a single "&" separate here, so "{ rm x; }" and "sleep 1 & rm x" both give "rm". The
  // first matching segment of the command is reported, not the first name of the list.
  for (std::string_view segment : shell_checks::segments_of(command, "\n;|{}&")) {
    std::string word = shell_checks::command_word(segment);
    if (std::find(names.begin(), names.end(), word) != names.end()) return word;
  }
  return std::nullopt;
}

std::optional<std::string> find_deleting_command(std::string_view command) {
  return split_shell_command_segments(command, shell_checks::kDeletingCommands);
}

std::optional<std::string> detect_destructive_command(std::string_view command) {
  using namespace shell_checks;
  // Only the first listed word is seen here, and if it is a deleting one the search goes on below:
  // "rm a; sudo b" finds "rm", passes it over, and the second pass reports "sudo".
  if (auto word = split_shell_command_segments(command, kDenylist); word && !listed(*word, kDeletingCommands)) return word;
  // Again with the suffixed forms; "{", "}" and a single "&" do not separate here.
  for (std::string_view segment : segments_of(command, "\n;|")) {
    if (core::trim_white_space(segment).empty()) continue;
    std::string word = command_word(segment);
    const bool denied = std::any_of(kDenylist.begin(), kDenylist.end(), [&](std::string_view entry) {
      // A listed name followed by a dot counts too: "mkfs.ext4" matches "mkfs", but "formatter"
      // does not match "format". The size test keeps the index within the word.
      return word == entry || (word.starts_with(entry) && word.size() > entry.size() && word[entry.size()] == '.');
    });
    if (denied && !listed(word, kDeletingCommands)) return word;
  }
  return std::nullopt;
}

// "A=1 B=2 ls" gives "ls", and "A=1" alone gives an empty view. A token such as "--x=1" does not
// start like a variable name, so skipping stops there.
std::string_view skip_leading_env_assignments(std::string_view segment) {
  for (;;) {
    const std::string_view token = shell_checks::first_token(segment);
    // A token that contains "=" is not empty, which is what permits reading token[0] after it.
    const bool assignment = token.find('=') != std::string_view::npos &&
                            ((token[0] >= 'a' && token[0] <= 'z') || (token[0] >= 'A' && token[0] <= 'Z') || token[0] == '_');
    if (!assignment) return segment;
    segment.remove_prefix(token.size());
    while (!segment.empty() && shell_checks::is_token_space(segment.front())) segment.remove_prefix(1);
  }
}

// "${HOME}" is matched while a plain "$HOME" is not; command_touches_protected_paths covers that
// spelling with a root of its own.
bool contains_subshell_operator(std::string_view command) {
  return command.find('`') != std::string_view::npos || command.find("$(") != std::string_view::npos ||
         command.find("${") != std::string_view::npos;
}

std::optional<std::string> command_touches_protected_paths(std::string_view command, const std::filesystem::path& data_dir,
                                                           std::span<const std::string_view> entries,
                                                           const std::optional<std::filesystem::path>& home) {
  using namespace shell_checks;
  // From here the text is in lower case, so `entries` must be given in lower case to match at all.
  const std::string text = normalized_for_paths(command);
  const std::string data = normalized_for_paths(data_dir.string());
  std::vector<std::string> roots = {data};
  if (home) {
    const std::string home_text = normalized_for_paths(home->string());
    if (!home_text.empty() && data.starts_with(home_text)) {
      // With home "/home/u" and data "/home/u/.config/app" the rest is ".config/app", and the
      // roots gain "~/.config/app", "$home/.config/app" and ".config/app". The last catches paths
      // relative to the home folder, where the voice form starts.
      std::string_view rest = std::string_view(data).substr(home_text.size());
      while (rest.starts_with('/')) rest.remove_prefix(1);
      // An empty rest would add an empty root, whose candidate "/skills" would match a folder of
      // that name in any path.
      if (!rest.empty()) {
        roots.push_back("~/" + std::string(rest));
        roots.push_back("$home/" + std::string(rest));
        roots.emplace_back(rest);
      }
    }
  }
  for (const std::string& root : roots) {
    for (std::string_view entry : entries) {
      std::string candidate = without_trailing_slashes(root) + "/" + std::string(entry);
      // A plain substring search, so longer names that begin with an entry match too. The
      // normalized candidate is returned, not the user's spelling.
      if (text.find(candidate) != std::string::npos) return candidate;
    }
  }
  return std::nullopt;
}

// Shortens the command for messages only; the checks themselves read it in full.
std::string shell_command_preview(std::string_view command) {
  return cut_title_value(command, shell_checks::kPreviewBytes, TitleCut::bytes);
}

}  // namespace orvane::agent
