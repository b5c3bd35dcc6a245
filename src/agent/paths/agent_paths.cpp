/*
 * Turns the text a model writes as a path into one typed target, and answers the guard questions
 * asked about paths afterwards. Text is refused, matched as a scheme or keyword, or built into a
 * file system path; that path then passes the running-process check before it is classified as
 * memory, skill or host. The guards share two ways of seeing a path, its normalised text and its
 * canonical form through the nearest existing ancestor, and differ in whether one match suffices
 * or both must hold. Nothing is cached, so an answer describes links and folders as they were
 * during the call.
 */
#include "agent/paths/agent_paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "config/store/data_folder_files.h"
#include "core/credential_files.h"
#include "core/path_within.h"
#include "core/text.h"
#include "sandbox/toolchain_places.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace agent_paths {

using Kind = AgentPathError::Kind;

std::unexpected<AgentPathError> refuse(Kind kind, std::string message) {
  return std::unexpected(AgentPathError{kind, std::move(message)});
}

// The components of a path, without the empty one a trailing "/" leaves.
std::vector<std::string> components(const fs::path& path) {
  std::vector<std::string> parts;
  // An absolute path yields "/" as its own first part: "/proc/self/" becomes {"/", "proc",
  // "self"}. names_process_entry indexes into exactly this shape.
  for (const fs::path& part : path) {
    if (!part.empty()) parts.push_back(part.string());
  }
  return parts;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) { return core::ascii_lower(a) == core::ascii_lower(b); }

// Compares whole components, so "/d/memory2" is not below "/d/memory", which a text prefix test
// would accept. A path equal to the root gives an engaged but empty result, so callers must test
// the optional and not the path. A root without components matches every path. Neither side is
// normalised here; callers do that where "." or ".." may occur.
std::optional<fs::path> strip_root(const fs::path& path, const fs::path& root, bool ignore_case) {
  const std::vector<std::string> path_parts = components(path);
  const std::vector<std::string> root_parts = components(root);
  if (path_parts.size() < root_parts.size()) return std::nullopt;
  for (std::size_t i = 0; i < root_parts.size(); ++i) {
    const bool same = ignore_case ? equal_ignoring_ascii_case(path_parts[i], root_parts[i]) : path_parts[i] == root_parts[i];
    if (!same) return std::nullopt;
  }
  fs::path rest;
  for (std::size_t i = root_parts.size(); i < path_parts.size(); ++i) rest /= path_parts[i];
  return rest;
}

// Requires the path to exist. The error_code overload makes a missing name or a link loop an empty
// result instead of an exception.
std::optional<fs::path> canonical(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

// The remainder after a shortcut prefix ("memory", "skills/"), "\" counting as "/"; "." when empty.
std::optional<std::string> strip_agent_prefix(std::string_view text, std::string_view prefix) {
  // Matching runs on folded copies, but the remainder is cut from the original text so file names
  // keep their letter case. The cut uses the prefix length as an offset into that text, which
  // relies on folding and slash replacement leaving byte positions unchanged.
  std::string folded = core::ascii_lower(text);
  std::string folded_prefix = core::ascii_lower(prefix);
  std::replace(folded.begin(), folded.end(), '\\', '/');
  std::replace(folded_prefix.begin(), folded_prefix.end(), '\\', '/');
  if (!folded.starts_with(folded_prefix)) return std::nullopt;
  // A prefix written without its slash has to end at a component boundary: "memory" and "memory/x"
  // match, "memoryfoo" does not.
  if (!folded_prefix.ends_with('/') && folded.size() != folded_prefix.size() && folded[folded_prefix.size()] != '/') {
    return std::nullopt;
  }
  std::string_view rest = text.substr(prefix.size());
  if (rest.starts_with('/') || rest.starts_with('\\')) rest.remove_prefix(1);
  if (rest.empty()) return ".";
  return std::string(rest);
}

// Shortcut remainders take "\" as a separator, as users of the Windows build write them.
fs::path shortcut_path(std::string remainder) {
  std::replace(remainder.begin(), remainder.end(), '\\', '/');
  return fs::path(remainder);
}

// Rebuilding from components drops doubled and trailing separators, so skill_target can compare
// the result with a plain prefix.
std::string relative_text(const fs::path& below) {
  std::string text;
  for (const std::string& part : components(below)) {
    if (!text.empty()) text += '/';
    text += part;
  }
  return text;
}

// `below` decides whether a write is allowed, while `path` is what the caller gets back, so both
// must describe the same place. Reads pass without a check.
std::expected<AgentPathTarget, AgentPathError> skill_target(const fs::path& path, const fs::path& below, bool for_write) {
  if (for_write) {
    const std::string area = core::unicode_lower(core::lossy_utf8(relative_text(below)));
    // The name must match whole or be followed by "/": "voice_assistant/foo/SKILL.md" passes,
    // "voice_assistant_old/x" is refused.
    if (area != "voice_assistant" && !area.starts_with("voice_assistant/")) {
      return refuse(Kind::read_only, fmt::format("Only skills/voice_assistant/* is writable for the agent: {}", path.string()));
    }
  }
  return SkillFileTarget{path};
}

// Where the path really lies: inside the memory or skills folder, or on the
// host. Links decide, not the text: a folder in memory/ that links elsewhere
// leads to the host, and a host path that links into memory/ is memory.
std::expected<AgentPathTarget, AgentPathError> classify(const fs::path& path, const fs::path& data_dir, bool for_write) {
  const fs::path memory_root = data_dir / "memory";
  const fs::path skills_root = data_dir / "skills";
  const auto resolved = resolve_through_existing_ancestor(path);
  // Without a canonical form there is nothing to compare with the roots, so the path counts as a
  // host file and keeps its written form.
  if (!resolved) return HostFileTarget{path};
  // The rest below a root once links are followed; none when it lies elsewhere.
  auto really_below = [&](const fs::path& root) -> std::optional<fs::path> {
    // The root is resolved too, because the data folder may itself be reached through a link;
    // comparing a canonical path with an unresolved root would then miss. A memory folder that
    // does not exist yet still resolves through its parent.
    const auto resolved_root = resolve_through_existing_ancestor(root);
    return resolved_root ? strip_root(*resolved, *resolved_root, false) : std::nullopt;
  };
  if (auto below = really_below(memory_root)) {
    // A path reached from elsewhere is rewritten below the memory root, because
    // classify_memory_write_target compares text only. If /home/u/n links to memory/notes, then
    // /home/u/n/a.md comes back as memory/notes/a.md under the data folder.
    return MemoryFileTarget{strip_root(path, memory_root, false) ? path : memory_root / *below};
  }
  if (auto below = really_below(skills_root)) {
    // The remainder judged for writing belongs to the path handed back: the written one when the
    // text already lies below skills/, otherwise the resolved one.
    if (auto written = strip_root(path, skills_root, false)) return skill_target(path, *written, for_write);
    return skill_target(skills_root / *below, *below, for_write);
  }
  return HostFileTarget{path};
}

using Resolved = std::expected<AgentPathTarget, AgentPathError>;

Resolved readable_only(bool for_write, AgentPathTarget target, const char* refusal) {
  if (for_write) return refuse(Kind::read_only, refusal);
  return target;
}

// Has three outcomes: none means the text is no keyword and resolution goes on, while an engaged
// result holds either a target or a refusal and ends it. The whole text must match, so "status/x"
// falls through to the path rules, and a home file called config can still be named as "~/config".
std::optional<Resolved> keyword_target(std::string_view lowered, bool for_write) {
  if (lowered == "config") return Resolved(ConfigTarget{});
  if (lowered == "status") return readable_only(for_write, StatusTarget{}, "status is read-only");
  if (lowered == "browser") return readable_only(for_write, BrowserTarget{}, "browser is read-only");
  if (lowered == "devices") return readable_only(for_write, DevicesTarget{}, "devices is read-only");
  if (lowered == "screenshot") return readable_only(for_write, ScreenshotTarget{}, "Cannot write to screenshot");
  // The reverse of the other keywords: a write is accepted and a read is refused. The refusal has
  // kind unknown, so its formatted text begins with "Unknown path:".
  if (lowered == "notification") {
    if (for_write) return Resolved(NotificationTarget{});
    return Resolved(refuse(Kind::unknown, "notification is write-only"));
  }
  return std::nullopt;
}

// These are searched as substrings, since Chinese text puts no spaces between words. The array
// size must equal the number of entries: a larger size would add empty views, and
// command_has_words finds an empty term in every command.
constexpr std::array<std::string_view, 11> kHostPathWords = {"文件", "文件夹", "目录", "路径", "桌面", "下载",
                                                            "文稿", "访达", "磁盘", "硬盘", "截图文件"};
// These match only as whole words against a lowered command, so entries must be lower case and
// each wanted form listed: "file" and "files" are both here because neither covers the other.
constexpr std::array<std::string_view, 10> kHostPathEnglish = {"file", "files",   "folder",    "finder",    "path",
                                                              "disk", "desktop", "directory", "downloads", "documents"};

// The per-process entries of /proc: /proc/self, /proc/thread-self and
// /proc/<pid> of any process, by text or through a link (/dev/fd, /proc/net).
// Another process's environment, command line, memory and open files hold
// what the tools keep from the model as much as the application's own do;
// the system-wide entries (cpuinfo, meminfo, sys/...) stay open.
bool names_process_entry(const fs::path& path) {
  // The folder through links as well as the whole path: /dev/fd/0 names a
  // pipe or a terminal, but it is reached through /proc/self/fd.
  const auto folder = resolve_through_existing_ancestor(path.parent_path());
  // Each form catches what the others lose. The normalised text still says "self", which
  // canonicalising replaces by a process number; the resolved path follows links; the resolved
  // folder plus the name keeps the /proc location of an entry that is itself a link.
  for (const fs::path& form : {path.lexically_normal(), resolve_through_existing_ancestor(path).value_or(path),
                               folder ? *folder / path.filename() : path}) {
    const std::vector<std::string> parts = components(form);
    // The folder /proc itself has only two parts and is not a process entry.
    if (parts.size() < 3 || parts[0] != "/" || parts[1] != "proc") continue;
    if (parts[2] == "self" || parts[2] == "thread-self") return true;
    // The part is never empty, since components drops empty ones, so all_of cannot succeed
    // vacuously. For /dev/fd/0 the resolved folder is /proc/<pid>/fd, whose third part is all
    // digits, so the entry is caught.
    if (std::all_of(parts[2].begin(), parts[2].end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  }
  return false;
}

// The ranges are spelled out so the locale has no say and the bytes of multi-byte UTF-8 characters
// never count: a Chinese character ends an English word.
bool is_ascii_word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace agent_paths

std::string fmt_agent_path_error(const AgentPathError& error) {
  switch (error.kind) {
    case AgentPathError::Kind::traversal: return "Path traversal not allowed: " + error.message;
    case AgentPathError::Kind::read_only: return "Cannot write to read-only path: " + error.message;
    case AgentPathError::Kind::unknown: break;
  }
  return "Unknown path: " + error.message;
}

std::expected<AgentPathTarget, AgentPathError> resolve_agent_tool_path(std::string_view text, const fs::path& data_dir,
                                                                       bool for_write, const std::optional<fs::path>& home) {
  using namespace agent_paths;
  const std::string_view trimmed = core::trim_white_space(text);
  // System calls end a path at the first null byte, so the file opened would differ from the text
  // checked here.
  if (trimmed.find('\0') != std::string_view::npos) return refuse(Kind::traversal, "Path contains null byte");
  // Looks for the two dots anywhere, not as a component, and before every other rule: "notes..txt"
  // and a URL containing ".." are refused as well.
  if (trimmed.find("..") != std::string_view::npos) return refuse(Kind::traversal, "Path traversal (..) not allowed");

  // The lowered copy serves matching only; names, URLs and paths are taken from the trimmed text
  // to keep their case.
  const std::string lowered = core::unicode_lower(trimmed);
  if (lowered.starts_with("builtin://")) {
    if (for_write) return refuse(Kind::read_only, "builtin:// is read-only");
    const std::string name(core::trim_white_space(trimmed.substr(core::truncate_chars(trimmed, 10).size())));
    if (name.empty()) return refuse(Kind::unknown, "builtin:// scheme requires a skill name");
    if (name.find_first_of("/\\") != std::string::npos) {
      return refuse(Kind::traversal, fmt::format("builtin:// skill name must not contain path separators: {}", name));
    }
    return BuiltinSkillTarget{name};
  }
  if (lowered.starts_with("https://") || lowered.starts_with("http://")) {
    if (for_write) return refuse(Kind::read_only, "Cannot write to URLs");
    return UrlTarget{std::string(trimmed)};
  }
  if (auto keyword = keyword_target(lowered, for_write)) return *keyword;

  fs::path path;
  // The second attempt matters only for the bare word "memory", which then stands for the folder
  // itself. "Memory\Notes\a.md" becomes memory/Notes/a.md below the data folder: the root name is
  // fixed, the rest keeps its case.
  if (auto rest = strip_agent_prefix(trimmed, "memory/"); rest || (rest = strip_agent_prefix(trimmed, "memory"))) {
    path = data_dir / "memory" / shortcut_path(*rest);
  } else if (auto rest = strip_agent_prefix(trimmed, "skills/"); rest || (rest = strip_agent_prefix(trimmed, "skills"))) {
    path = data_dir / "skills" / shortcut_path(*rest);
  } else if (trimmed.starts_with('/')) {
    path = fs::path(trimmed);
  } else {
    // Only the forms below need the home folder, so shortcuts and absolute paths still resolve
    // when it is unknown.
    if (!home) return refuse(Kind::unknown, "home dir unavailable");
    if (trimmed == "~") {
      path = *home;
    } else if (trimmed.starts_with("~/") || trimmed.starts_with("~\\")) {
      path = *home / shortcut_path(std::string(trimmed.substr(2)));
    } else {
      // Relative text is taken from the home folder, never from the working directory, and empty
      // text means the home folder itself. "~name" is not expanded to another user's home; it is
      // an ordinary name below this one.
      path = trimmed.empty() ? *home : *home / fs::path(trimmed);
    }
  }
  // Runs for reads and writes and after the shortcuts are expanded, so a link inside memory/ that
  // leads to a process entry is refused here rather than classified as a host file.
  if (auto refused = process_entry_refusal(path)) return std::unexpected(std::move(*refused));
  return classify(path, data_dir, for_write);
}

std::optional<AgentPathError> process_entry_refusal(const fs::path& path) {
  if (!agent_paths::names_process_entry(path)) return std::nullopt;
  return AgentPathError{AgentPathError::Kind::traversal,
                        fmt::format("the files of running processes are not open to the agent: {}", path.string())};
}

// Walks up until something exists, canonicalises that, then puts the missing names back. With
// /home/u/l linking to /srv and "new" missing, /home/u/l/new/a.txt collects "a.txt" and "new",
// resolves /home/u/l to /srv and returns /srv/new/a.txt. This lets a file be judged before it is
// created.
std::optional<fs::path> resolve_through_existing_ancestor(const fs::path& path) {
  std::vector<fs::path> missing;
  fs::path current = path;
  for (;;) {
    std::error_code error;
    if (fs::exists(fs::status(current, error))) {
      auto resolved = agent_paths::canonical(current);
      if (!resolved) return std::nullopt;
      // The names were collected from the leaf upwards, so they are appended in reverse.
      for (auto name = missing.rbegin(); name != missing.rend(); ++name) *resolved /= *name;
      return resolved;
    }
    const fs::path name = current.filename();
    const fs::path parent = current.parent_path();
    // Ends the walk: the root directory is its own parent, and a single relative name has an empty
    // one.
    if (name.empty() || parent.empty() || parent == current) return std::nullopt;
    missing.push_back(name);
    current = parent;
  }
}

std::optional<fs::path> strip_root_ignore_case(const fs::path& path, const fs::path& root) {
  return agent_paths::strip_root(path, root, true);
}

std::optional<fs::path> below_data_folder(const fs::path& path, const fs::path& data_dir) {
  // The text is tried first and settles the question without touching the file system. A link
  // inside the data folder that leads out therefore still counts as below it, with its written
  // remainder.
  if (auto below = strip_root_ignore_case(path.lexically_normal(), data_dir.lexically_normal())) return below;
  const auto resolved = resolve_through_existing_ancestor(path);
  const auto data = resolve_through_existing_ancestor(data_dir);
  if (!resolved || !data) return std::nullopt;
  return strip_root_ignore_case(*resolved, *data);
}

namespace agent_paths {

bool is_data_folder_file(const fs::path& path, const fs::path& data_dir, std::string_view file_name) {
  const auto below = below_data_folder(path, data_dir);
  if (!below) return false;
  std::vector<std::string> parts = components(*below);
  // The resolved form appends missing names as they stand, so a "." can survive there and would
  // spoil the count below.
  std::erase(parts, ".");
  return parts.size() == 1 && equal_ignoring_ascii_case(parts[0], file_name);
}

// The toolchains their managers installed in the private places (the
// sandbox's list, PATH's among them): what a link walk reads only at their top.
std::vector<fs::path> toolchain_stores(const fs::path& home, const core::HomePrivatePlaces& places) {
  // getenv returns null when PATH is unset, and an empty text stands in for it.
  const char* path_variable = std::getenv("PATH");
  return sandbox::toolchain_places(home, path_variable ? path_variable : "", [&](const fs::path& place) {
           return std::any_of(places.closed.begin(), places.closed.end(),
                              [&](const fs::path& closed) { return core::path_within(place, closed); });
         }).places;
}

}  // namespace agent_paths

bool is_transcription_store_path(const fs::path& path, const fs::path& data_dir) {
  return agent_paths::is_data_folder_file(path, data_dir, config::kHistoryStoreFile);
}

bool is_config_store_path(const fs::path& path, const fs::path& data_dir) {
  return agent_paths::is_data_folder_file(path, data_dir, config::kConfigFileName);
}

// Follows no links, so it should be given the path of a MemoryFileTarget, which classify has
// already placed below memory/. True means the write is barred: "knowledge/assets/a.png" and
// "notes/.trash/a.md" are, "knowledge/a.md" is not. A path outside memory/ gives false.
bool classify_memory_write_target(const fs::path& path, const fs::path& data_dir) {
  const auto below = strip_root_ignore_case(path, data_dir / "memory");
  if (!below) return false;
  const std::vector<std::string> parts = agent_paths::components(*below);
  if (parts.size() >= 2 && agent_paths::equal_ignoring_ascii_case(parts[0], "knowledge") &&
      (agent_paths::equal_ignoring_ascii_case(parts[1], "assets") || agent_paths::equal_ignoring_ascii_case(parts[1], ".assets"))) {
    return true;
  }
  // "." is exempt because the bare shortcut "memory" resolves to memory/. and must not pass for a
  // hidden name.
  return std::any_of(parts.begin(), parts.end(),
                     [](const std::string& part) { return part != "." && part != ".." && part.starts_with('.'); });
}

std::expected<std::string, std::string> validate_skill_write_path(const fs::path& path, const fs::path& data_dir) {
  const auto below = strip_root_ignore_case(path, data_dir / "skills" / "voice_assistant");
  if (!below) return std::unexpected("Path must be under skills/voice_assistant/");
  std::vector<std::string> parts = agent_paths::components(*below);
  std::erase(parts, ".");
  // Checking the count first makes the indexing below valid. "foo/SKILL.md" has two segments,
  // "foo/scripts/run.sh" has three and "foo" has one; only the first goes on.
  if (parts.size() != 2) {
    return std::unexpected(fmt::format(
        "Path must be exactly skills/voice_assistant/<dir>/SKILL.md (bundled resources like scripts/ are not supported "
        "yet). Got {} segment(s).",
        parts.size()));
  }
  if (!agent_paths::equal_ignoring_ascii_case(parts[1], "SKILL.md")) {
    return std::unexpected(fmt::format("Last path segment must be 'SKILL.md'. Got: {}", parts[1]));
  }
  // Linux file names may hold arbitrary bytes, but the result is used as a text name.
  if (!core::checked_utf8(parts[0])) return std::unexpected("Skill directory name must be valid UTF-8");
  return parts[0];
}

bool is_user_document_path(const fs::path& path, const fs::path& data_dir, const std::optional<fs::path>& home) {
  if (!home) return false;
  const auto resolved = resolve_through_existing_ancestor(path);
  const auto resolved_home = resolve_through_existing_ancestor(*home);
  // Whatever cannot be resolved is not counted as a user document.
  if (!resolved || !resolved_home || below_data_folder(path, data_dir)) return false;
  auto visible_below = [](const std::optional<fs::path>& below) {
    if (!below) return false;
    const std::vector<std::string> parts = agent_paths::components(*below);
    // The home folder itself leaves no parts and so is not a document.
    return !parts.empty() && std::none_of(parts.begin(), parts.end(), [](const std::string& part) { return part.starts_with('.'); });
  };
  // Both views must be free of hidden names: a file in ~/Documents linking into ~/.ssh fails the
  // first test, and a link in ~/.cache leading to ~/Documents fails the second.
  return visible_below(agent_paths::strip_root(*resolved, *resolved_home, false)) &&
         visible_below(agent_paths::strip_root(path.lexically_normal(), home->lexically_normal(), false));
}

bool lies_within(const fs::path& path, const fs::path& folder) {
  // An empty folder has no components, and strip_root would report every path as lying below it.
  if (folder.empty()) return false;
  if (strip_root_ignore_case(path.lexically_normal(), folder.lexically_normal())) return true;
  const auto resolved = resolve_through_existing_ancestor(path);
  const auto resolved_folder = resolve_through_existing_ancestor(folder);
  return resolved && resolved_folder && strip_root_ignore_case(*resolved, *resolved_folder);
}

// Either place is enough. The data folder part needs no home folder, so it is asked before the
// early return for an unknown one.
bool holds_sign_in_credentials(const fs::path& path, const fs::path& data_dir, const std::optional<fs::path>& home) {
  if (const auto below = below_data_folder(path, data_dir);
      below && config::data_folder_owner(*below) == config::DataFolderOwner::codex_sign_in) {
    return true;
  }
  if (!home) return false;
  const std::vector<fs::path> credentials = core::home_credential_paths(*home);
  return std::any_of(credentials.begin(), credentials.end(), [&](const fs::path& file) { return lies_within(path, file); });
}

// The order matters: the exemptions return false before the closed places are tried, because a
// reopened place or the data folder may lie inside a closed one. Without a home folder there are
// no places to compare with and the answer is false.
bool lies_in_private_place(const fs::path& path, const fs::path& data_dir, const std::optional<fs::path>& home,
                           PrivatePlaceUse use) {
  if (!home) return false;
  const auto resolved = resolve_through_existing_ancestor(path);
  // Exemptions count where the path really lies: a link in them leads out.
  auto really_within = [&](const fs::path& folder) {
    const auto resolved_folder = resolve_through_existing_ancestor(folder);
    return resolved && resolved_folder && strip_root_ignore_case(*resolved, *resolved_folder);
  };
  if (really_within(data_dir)) return false;
  const core::HomePrivatePlaces places = core::home_private_places(*home);
  // Only reads get this exemption; a write to a reopened place goes on to the closed list.
  if (use == PrivatePlaceUse::read && std::any_of(places.reopened.begin(), places.reopened.end(), really_within)) {
    return false;
  }
  auto within_any = [&](const std::vector<fs::path>& folders) {
    return std::any_of(folders.begin(), folders.end(), [&](const fs::path& place) { return lies_within(path, place); });
  };
  if (within_any(places.closed)) return true;
  // A change also stays out of where a link deeper inside them leads.
  const std::vector<fs::path> program_data = core::program_data_stores(*home);
  if (use == PrivatePlaceUse::write) {
    std::vector<fs::path> stores = agent_paths::toolchain_stores(*home, places);
    stores.insert(stores.end(), program_data.begin(), program_data.end());
    if (within_any(core::link_targets_in(places.closed, *home, stores))) return true;
  }
  // A hard link of a file there; one into a package store is the package's.
  const auto identity = core::shared_file_identity(path);
  return identity && core::names_file_in(places.closed, *identity, program_data);
}

// Compares canonical forms only, so a link in the workspace that leads out does not count as
// inside. The workspace folder itself does.
bool is_in_assistant_shell_workspace(const fs::path& path, const fs::path& data_dir) {
  const auto resolved = resolve_through_existing_ancestor(path);
  const auto workspace = resolve_through_existing_ancestor(data_dir / "tmp" / "assistant-shell");
  return resolved && workspace && strip_root_ignore_case(*resolved, *workspace);
}

// Only the command is lowered, so `terms` and `words` must arrive in lower case. "Open File.txt"
// splits into "open", "file" and "txt" and matches the word "file"; "profile" is one run and does
// not.
bool command_has_words(std::string_view command, std::span<const std::string_view> terms,
                       std::span<const std::string_view> words) {
  using namespace agent_paths;
  const std::string lowered = core::unicode_lower(command);
  if (std::any_of(terms.begin(), terms.end(), [&](std::string_view term) { return lowered.find(term) != std::string::npos; })) {
    return true;
  }
  std::size_t start = 0;
  while (start < lowered.size()) {
    while (start < lowered.size() && !is_ascii_word_char(lowered[start])) ++start;
    std::size_t end = start;
    while (end < lowered.size() && is_ascii_word_char(lowered[end])) ++end;
    const std::string_view word = std::string_view(lowered).substr(start, end - start);
    // Trailing separators leave an empty last word, which must not match an empty entry.
    if (!word.empty() && std::find(words.begin(), words.end(), word) != words.end()) return true;
    start = end;
  }
  return false;
}

bool command_mentions_host_path(std::string_view command) {
  return command_has_words(command, agent_paths::kHostPathWords, agent_paths::kHostPathEnglish);
}

// Judges the raw text, not a resolved path, so a different letter case or an absolute spelling of
// the same place gives false.
bool is_enabled_user_assistant_skill_path(std::string_view raw_text, std::span<const skills::SkillEntry> skills) {
  constexpr std::string_view prefix = "skills/voice_assistant/";
  if (!raw_text.starts_with(prefix)) return false;
  const std::string_view rest = raw_text.substr(prefix.size());
  // Without a further "/" the whole remainder is the name, so the skill folder itself matches like
  // the files below it.
  const std::string_view name = rest.substr(0, rest.find('/'));
  if (name.empty()) return false;
  return std::any_of(skills.begin(), skills.end(), [&](const skills::SkillEntry& skill) {
    return skill.scope == skills::SkillScope::voice_assistant && skill.source == skills::SkillSource::user && skill.enabled &&
           skill.name == name;
  });
}

}  // namespace orvane::agent
