/*
 * Maps note titles and ids to Markdown files and back. Titles become file stems by replacing
 * characters, and unique_note_file_name adds a number when the name is taken. In the other
 * direction, resolve_note_path turns an id into an ordered list of folders to search, and
 * find_note_file tries each with the literal name and then the canonical one. The checks here look
 * at the disk but take no lock, so a name found free can be taken before the caller writes to it.
 */
#include "memory/storage/note_naming.h"

#include <array>

#include "core/text.h"
#include "json/read_write.h"
#include "memory/storage/memory_document.h"

namespace orvane::memory {

namespace {

constexpr std::size_t kMaxStemChars = 100;
constexpr int kMaxUniqueNames = 20;

// The link itself is examined, so a dangling symlink still counts as a taken name. A status that
// cannot be read counts as absent.
bool exists_no_follow(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error)) && !error;
}

// Covers U+0000 to U+001F, then U+007F to U+009F: the C0 controls, DELETE and the C1 controls.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

// The title doubles as the file stem that builtin_knowledge_kind compares with, so changing one
// would stop existing files from being recognized.
std::string_view builtin_knowledge_title(BuiltinKnowledgeKind kind) {
  return kind == BuiltinKnowledgeKind::about_me ? "关于我" : "常用资料";
}

std::string_view builtin_knowledge_key(BuiltinKnowledgeKind kind) {
  return kind == BuiltinKnowledgeKind::about_me ? "about_me" : "business_faq";
}

std::string note_file_stem_from_title(std::string_view title) {
  std::string replaced;
  for (const char32_t c : core::decode_chars(title)) {
    // The range test must come before the cast, which keeps only the low byte: U+013A would
    // otherwise turn into 0x3A, a colon, and be replaced.
    if (c < 0x80 && std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos) {
      replaced += '_';
    } else if (is_control(c)) {
      replaced += ' ';
    } else {
      core::append_utf8(replaced, c);
    }
  }
  // Trimming follows the replacement so that spaces made from control characters at the ends go
  // too. A title of "..." loses all its dots below and becomes "untitled".
  std::string_view stem = core::trim_white_space(replaced);
  while (stem.starts_with('.')) stem.remove_prefix(1);
  if (stem.empty()) return "untitled";
  std::string out = core::truncate_chars(stem, kMaxStemChars);
  // The comparison ignores case but the result keeps it: "Index" gives "Index (note)".
  const std::string lower = core::unicode_lower(out);
  for (const std::string_view reserved : {"index", "memory", "orvane", "dictionary", "preference"}) {
    if (lower == reserved) return out + " (note)";
  }
  return out;
}

// Nothing is resolved here: ".." counts as an ordinary component, so pass canonical paths when
// links or ".." matter. A trailing separator on `folder` adds an empty last component that "/m/a"
// would not match.
bool path_is_within(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

bool same_file_path(const fs::path& a, const fs::path& b) {
  std::error_code error_a;
  std::error_code error_b;
  const fs::path canonical_a = fs::canonical(a, error_a);
  const fs::path canonical_b = fs::canonical(b, error_b);
  if (!error_a && !error_b) return canonical_a == canonical_b;
  return a == b;
}

Result<std::string> unique_note_file_name(const fs::path& folder, std::string_view stem,
                                          const std::optional<fs::path>& current) {
  const std::string first = std::string(stem) + ".md";
  if (!exists_no_follow(folder / first)) return first;
  // A note whose title still leads to the file it is in keeps that name instead of gaining a
  // number.
  if (current && same_file_path(folder / first, *current)) return first;
  // Together with the unnumbered name this makes 20 tries, from "plan.md" through "plan 2.md" to
  // "plan 20.md".
  for (int number = 2; number <= kMaxUniqueNames; ++number) {
    std::string candidate = std::string(stem) + " " + std::to_string(number) + ".md";
    if (!exists_no_follow(folder / candidate)) return candidate;
  }
  return fail("Cannot find a unique filename for '" + std::string(stem) + "' after " +
              std::to_string(kMaxUniqueNames) + " attempts");
}

// Only composes the path; unlike unique_note_file_name it does not look whether the name is taken.
fs::path knowledge_note_path_for_title(const fs::path& folder, std::string_view title) {
  return folder / (note_file_stem_from_title(title) + ".md");
}

bool is_knowledge_note_name(std::string_view name) {
  if (name.starts_with('.') || !json::is_valid_utf8(name)) return false;
  const std::size_t dot = name.rfind('.');
  // The extension is compared exactly, so "a.b.md" is a note and "plan.MD" is not.
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "md";
}

bool is_knowledge_note_path(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::string parent = path.parent_path().filename().string();
  if (core::checked_utf8(parent) && parent.starts_with('.')) return false;
  // The core file names are set apart only outside "knowledge": "memory/user.md" is not a note,
  // while "knowledge/user.md" is.
  if (parent != "knowledge") {
    for (const std::string_view core_name : {"user.md", "style.md", "dictionary.md", "preference.md"}) {
      if (name == core_name) return false;
    }
  }
  return is_knowledge_note_name(name);
}

std::optional<fs::path> find_note_file(const fs::path& memory_dir, const fs::path& folder, std::string_view name) {
  if (name.size() >= 3 && name.ends_with(".md")) name.remove_suffix(3);
  std::error_code error;
  const fs::path memory_root = fs::canonical(memory_dir, error);
  if (error) return std::nullopt;
  // The literal name goes first so that files made outside the app are found: "a:b" tries "a:b.md"
  // before the canonical "a_b.md".
  for (const std::string& candidate : {std::string(name) + ".md", note_file_stem_from_title(name) + ".md"}) {
    const fs::path path = folder / candidate;
    if (!exists_no_follow(path) || !is_knowledge_note_path(path)) continue;
    const fs::path resolved = fs::canonical(path, error);
    // An absolute name, ".." or a link can lead out of `folder`, so the resolved target is tested
    // against the resolved root. The path returned is the unresolved one, which keeps the note's
    // own file name.
    if (!error && path_is_within(resolved, memory_root)) return path;
  }
  return std::nullopt;
}

Result<fs::path> resolve_note_path(std::string_view id) {
  auto memory_dir = ensure_memory_dir();
  if (!memory_dir) return memory_dir;
  const fs::path knowledge = *memory_dir / "knowledge";
  const fs::path notes = *memory_dir / "notes";
  const std::string_view trimmed = core::trim_white_space(id);
  std::string_view rest = trimmed;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  // After this, "memory/knowledge/plan" has become "knowledge/plan" and takes the first branch
  // below.
  if (rest.starts_with("memory/")) rest.remove_prefix(7);

  // Holds pointers to the local paths and views into `id`, all of which outlive the search. Order
  // decides when several folders have the name: "plan" prefers "knowledge", "memory/plan" prefers
  // the memory folder itself.
  std::array<std::pair<const fs::path*, std::string_view>, 3> searches{};
  std::size_t count = 0;
  if (rest.starts_with("knowledge/")) {
    searches[count++] = {&knowledge, rest.substr(10)};
  } else if (rest.starts_with("notes/")) {
    searches[count++] = {&notes, rest.substr(6)};
  } else if (trimmed.starts_with("memory/")) {
    searches[count++] = {&*memory_dir, rest};
    searches[count++] = {&knowledge, rest};
  } else {
    searches[count++] = {&knowledge, rest};
    searches[count++] = {&*memory_dir, rest};
    searches[count++] = {&notes, rest};
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (auto found = find_note_file(*memory_dir, *searches[i].first, searches[i].second)) return *found;
  }
  return fail("Note '" + std::string(id) + "' not found");
}

std::optional<BuiltinKnowledgeKind> builtin_knowledge_kind(std::string_view id_or_path) {
  const std::string_view trimmed = core::trim_white_space(id_or_path);
  // Folder and extension are dropped, so "knowledge/关于我.md" and "关于我" both match, without touching
  // the disk. Keys such as "about_me" do not match, since only titles are compared.
  std::string stem = fs::path(trimmed).stem().string();
  if (stem.empty()) stem = std::string(trimmed);
  for (const auto kind : {BuiltinKnowledgeKind::about_me, BuiltinKnowledgeKind::business_faq}) {
    if (stem == builtin_knowledge_title(kind)) return kind;
  }
  return std::nullopt;
}

}  // namespace orvane::memory
