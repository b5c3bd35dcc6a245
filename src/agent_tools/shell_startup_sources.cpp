#include "agent_tools/shell_startup_sources.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agent/paths/agent_paths.h"

namespace orvane::agent {

namespace {

namespace fs = std::filesystem;

// The start-up files of the shells a terminal or a login runs, below the home.
constexpr std::array<std::string_view, 9> kShellStartupFiles = {
    ".bashrc", ".bash_profile", ".bash_login", ".profile",  ".zshenv",
    ".zshrc",  ".zprofile",     ".zlogin",     ".config/fish/config.fish"};
// How far sourcing is followed, and how much of one file is read.
constexpr int kSourcingDepth = 4;
constexpr std::size_t kFilesRead = 64;
constexpr std::streamsize kBytesReadPerFile = 256 * 1024;
// Words after which a new command starts (sh's and fish's), so that a
// `source` or `.` following one is a command and not an argument.
constexpr std::array<std::string_view, 21> kCommandStarts = {
    ";", "&&", "||", "|", "&", "(", ")", "{", "}", "!", "then", "do", "else", "elif", "if", "while", "until",
    "and", "or", "not", "begin"};
// Prefixes that leave the next word the command.
constexpr std::array<std::string_view, 2> kCommandPrefixes = {"builtin", "command"};
constexpr std::array<std::string_view, 2> kHomeVariables = {"$HOME", "${HOME}"};

struct Word {
  std::string text;
  bool is_operator = false;
};

bool is_operator_char(char c) { return c == ';' || c == '&' || c == '|' || c == '(' || c == ')'; }

// A line's words as a shell splits them: quotes removed, a backslash keeps
// the next character, operators are words of their own, and an unquoted #
// starting a word ends the line.
std::vector<Word> shell_words(std::string_view line) {
  std::vector<Word> words;
  std::string current;
  bool in_word = false;
  auto finish = [&] {
    if (in_word) words.push_back({std::move(current), false});
    current.clear();
    in_word = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      finish();
    } else if (c == '#' && !in_word) {
      break;
    } else if (is_operator_char(c)) {
      finish();
      const bool doubled = (c == '&' || c == '|') && i + 1 < line.size() && line[i + 1] == c;
      words.push_back({std::string(doubled ? 2 : 1, c), true});
      i += doubled ? 1 : 0;
    } else if (c == '\'' || c == '"') {
      in_word = true;
      const std::size_t end = line.find(c, i + 1);
      current += line.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
      if (end == std::string_view::npos) break;
      i = end;
    } else if (c == '\\') {
      in_word = true;
      if (i + 1 < line.size()) current += line[++i];
    } else {
      in_word = true;
      current += c;
    }
  }
  finish();
  return words;
}

bool starts_a_command(const std::vector<Word>& words, std::size_t index) {
  if (index == 0) return true;
  const Word& before = words[index - 1];
  if (before.is_operator) return true;
  const auto known = [&](const auto& table) { return std::find(table.begin(), table.end(), before.text) != table.end(); };
  return known(kCommandStarts) || (known(kCommandPrefixes) && starts_a_command(words, index - 1));
}

// The file a sourced word names, as the shell started in the home finds it;
// none for a path it makes at run time.
std::optional<fs::path> sourced_path(std::string_view word, const fs::path& home) {
  fs::path base;
  if (word.starts_with("~/")) {
    base = home;
    word.remove_prefix(2);
  } else {
    for (std::string_view variable : kHomeVariables) {
      if (word.starts_with(variable) && word.substr(variable.size()).starts_with('/')) {
        base = home;
        word.remove_prefix(variable.size() + 1);
        break;
      }
    }
  }
  if (word.empty() || word.find_first_of("$`*?[~") != std::string_view::npos) return std::nullopt;
  const fs::path written(word);
  if (written.is_absolute()) return written.lexically_normal();
  return ((base.empty() ? home : base) / written).lexically_normal();
}

std::vector<fs::path> sourced_by(const fs::path& file, const fs::path& home) {
  std::vector<fs::path> sourced;
  std::ifstream in(file);
  std::string text(static_cast<std::size_t>(kBytesReadPerFile), '\0');
  in.read(text.data(), kBytesReadPerFile);
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::vector<Word> words = shell_words(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i].is_operator || (words[i].text != "source" && words[i].text != ".")) continue;
      if (!starts_a_command(words, i) || words[i + 1].is_operator) continue;
      if (auto path = sourced_path(words[i + 1].text, home)) sourced.push_back(std::move(*path));
    }
  }
  return sourced;
}

// Every file the start-up files source, to kSourcingDepth levels.
std::vector<fs::path> files_sourced_at_shell_start(const fs::path& home) {
  std::vector<fs::path> level;
  for (std::string_view name : kShellStartupFiles) level.push_back(home / name);
  std::vector<fs::path> found;
  std::set<fs::path> read;
  for (int depth = 0; depth < kSourcingDepth && !level.empty(); ++depth) {
    std::vector<fs::path> next;
    for (const fs::path& file : level) {
      std::error_code error;
      if (read.size() >= kFilesRead || !fs::is_regular_file(file, error)) continue;
      if (!read.insert(fs::weakly_canonical(file, error)).second) continue;
      for (fs::path& sourced : sourced_by(file, home)) {
        // A folder is not sourced (the shell fails on it), and would stand for all below it.
        if (fs::is_directory(sourced, error)) continue;
        found.push_back(sourced);
        next.push_back(std::move(sourced));
      }
    }
    level = std::move(next);
  }
  return found;
}

}  // namespace

bool is_sourced_at_shell_start(const fs::path& path, const fs::path& home) {
  const std::vector<fs::path> sourced = files_sourced_at_shell_start(home);
  return std::any_of(sourced.begin(), sourced.end(), [&](const fs::path& file) { return lies_within(path, file); });
}

}  // namespace orvane::agent
