#include "total_recall/learning/knowledge_notes.h"

#include <nlohmann/json.hpp>

#include "core/system_error.h"
#include "core/text.h"
#include "memory/assets/note_rendering.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/file_text.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/note_operations.h"
#include "memory/storage/learning_backups.h"
#include "total_recall/learning/outgoing_text.h"
#include "total_recall/store_paths.h"
#include "total_recall/store_write.h"

namespace orvane::total_recall::learning {

namespace knowledge_notes {

namespace fs = std::filesystem;

constexpr std::string_view kMemoryScheme = "memory://";
constexpr std::string_view kKnowledgeFolder = "memory/knowledge/";
constexpr std::string_view kMarkdownSuffix = ".md";
constexpr std::size_t kLongestStem = 60;
constexpr std::size_t kBodyLimit = 20000;
constexpr std::size_t kDescriptionLimit = 2000;
constexpr std::string_view kTruncationMarker =
    "\n\n[Knowledge note content truncated at the model-consumption boundary.]";

struct Line {
  std::string_view text;  // without its line ending
  std::size_t offset;     // where it starts in the body
};

std::vector<Line> lines_with_offsets(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string_view line = text.substr(start, stop - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back({line, start});
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  return lines;
}

bool stem_is_acceptable(std::string_view stem) {
  if (stem.empty() || core::count_chars(stem) > kLongestStem || stem.starts_with('.')) return false;
  if (stem.find_first_of("\n\r/:\\") != std::string_view::npos) return false;
  return stem.find("..") == std::string_view::npos;
}

}  // namespace knowledge_notes

using namespace knowledge_notes;

std::optional<KnowledgeNoteTarget> resolve_knowledge_note_target(std::string_view text) {
  text = core::trim_white_space(text);
  if (text.starts_with(kMemoryScheme)) text.remove_prefix(kMemoryScheme.size());
  if (!text.starts_with(kKnowledgeFolder) || !text.ends_with(kMarkdownSuffix) || text.size() < 20) return std::nullopt;
  const std::string_view stem =
      text.substr(kKnowledgeFolder.size(), text.size() - kKnowledgeFolder.size() - kMarkdownSuffix.size());
  if (!stem_is_acceptable(stem)) return std::nullopt;
  const std::string name(stem);
  return KnowledgeNoteTarget{name, "memory/knowledge/" + name + ".md", "memory://knowledge/" + name + ".md"};
}

bool knowledge_note_stays_inside(const fs::path& config_dir, const KnowledgeNoteTarget& target) {
  return resolves_within(config_dir / target.relative_path, config_dir / "memory" / "knowledge");
}

Result<std::optional<LoadedKnowledgeNote>> load_knowledge_note_for_learning(const fs::path& config_dir,
                                                                           const KnowledgeNoteTarget& target) {
  const fs::path path = config_dir / target.relative_path;
  if (!memory::path_exists(path)) return std::optional<LoadedKnowledgeNote>{};
  auto text = memory::read_text_file(path);
  if (!text) return fail("Failed to read knowledge note " + path.string() + ": " + text.error());
  memory::NoteFrontmatter parsed = memory::parse_note_frontmatter(*text);
  LoadedKnowledgeNote note{target, path, *text, std::move(parsed.body), std::move(parsed.description),
                           memory::content_revision(*text)};
  return std::optional<LoadedKnowledgeNote>(std::move(note));
}

std::pair<std::string, bool> truncate_note_for_model(std::string_view text, std::size_t limit) {
  if (core::count_chars(text) <= limit) return {std::string(text), false};
  const std::size_t marker = core::count_chars(kTruncationMarker);
  return {core::truncate_chars(text, limit > marker ? limit - marker : 0) + std::string(kTruncationMarker), true};
}

Result<std::string> read_knowledge_note_for_learning(const fs::path& config_dir, std::string_view target_document) {
  const auto target = resolve_knowledge_note_target(target_document);
  nlohmann::json answer;
  if (!target || !knowledge_note_stays_inside(config_dir, *target)) {
    answer = {{"status", "rejected_invalid_target"}, {"target_document", target_document}};
    return answer.dump(2);
  }
  auto loaded = load_knowledge_note_for_learning(config_dir, *target);
  if (!loaded) return fail(loaded.error());
  if (!*loaded) {
    answer = {{"status", "not_found"}, {"target_document", target->uri}};
    return answer.dump(2);
  }
  const LoadedKnowledgeNote& note = **loaded;
  auto [body, body_truncated] =
      truncate_note_for_model(outgoing_numbered_text(memory::render_note_for_model(note.body, {}, false), note.body),
                              kBodyLimit);
  answer = {{"status", "found"},
            {"target_document", target->uri},
            {"matched_title", target->stem},
            {"body", std::move(body)},
            {"body_truncated", body_truncated},
            {"description", nullptr}};
  if (note.description) {
    answer["description"] =
        truncate_note_for_model(outgoing_text(memory::render_note_for_model(*note.description, {}, false)),
                                kDescriptionLimit)
            .first;
  }
  return answer.dump(2);
}

std::optional<std::pair<int, std::string>> parse_markdown_heading(std::string_view line) {
  line = core::trim_white_space(line);
  const std::size_t hashes = std::min(line.find_first_not_of('#'), line.size());
  if (hashes < 1 || hashes > 6) return std::nullopt;
  std::string_view title = core::trim_white_space(line.substr(hashes));
  while (title.ends_with('#')) title.remove_suffix(1);
  title = core::trim_white_space(title);
  if (title.empty()) return std::nullopt;
  return std::pair{static_cast<int>(hashes), std::string(title)};
}

std::string collapse_whitespace(std::string_view text) {
  std::string collapsed;
  std::string word;
  const auto flush = [&] {
    if (word.empty()) return;
    if (!collapsed.empty()) collapsed += ' ';
    collapsed += word;
    word.clear();
  };
  for (const char32_t c : core::decode_chars(text)) {
    if (core::is_white_space(c)) {
      flush();
    } else {
      core::append_utf8(word, c);
    }
  }
  flush();
  return collapsed;
}

std::string normalize_section_text(std::string_view text) {
  std::string normalized;
  for (const Line& line : lines_with_offsets(text)) {
    const std::string_view kept = core::trim_white_space(line.text);
    if (kept.empty()) continue;
    if (!normalized.empty()) normalized += '\n';
    normalized += kept;
  }
  return normalized;
}

Result<std::string> backup_knowledge_note(const fs::path& config_dir, const LoadedKnowledgeNote& note) {
  const fs::path dir = memory::learning_backups_dir(config_dir, "knowledge");
  if (const std::error_code error = create_store_dirs(dir))
    return fail("Failed to create knowledge backup dir: " + core::system_error_text(error));
  const std::string_view stem = note.target.stem;
  auto written = memory::write_learning_backup(
      dir, note.raw_text, [&](std::uint64_t ms) { return memory::knowledge_backup_name(stem, ms); });
  if (!written) return fail("Failed to write knowledge note backup: " + written.error());
  memory::prune_learning_backups(dir, memory::kLearningBackupsKept,
                                 [&](const fs::path& entry) { return memory::knowledge_backup_number(stem, entry); });
  return memory::learning_backup_uri("knowledge", *written);
}

KnowledgeMerge merge_knowledge_append(const LoadedKnowledgeNote& note, std::string_view proposed) {
  const std::string_view body = note.body;
  const std::string restored = with_masked_lines_restored(proposed, body);
  const std::string_view fragment = restored;
  KnowledgeMerge merge;
  const auto append_plainly = [&] {
    merge.outcome = KnowledgeMergeBody{std::string(core::trim_white_space_end(body)) + "\n\n" + std::string(fragment)};
    return merge;
  };
  if (body.find(fragment) != std::string_view::npos) {
    merge.outcome = KnowledgeMergeDuplicate{};
    return merge;
  }
  std::optional<std::string> title;
  for (const Line& line : lines_with_offsets(fragment)) {
    if (auto heading = parse_markdown_heading(line.text)) {
      title = std::move(heading->second);
      break;
    }
  }
  if (!title) return append_plainly();
  merge.section_title = *title;
  const std::string key = collapse_whitespace(*title);
  std::optional<std::size_t> start;
  int level = 0;
  std::size_t end = body.size();
  for (const Line& line : lines_with_offsets(body)) {
    const auto heading = parse_markdown_heading(line.text);
    if (!heading) continue;
    if (!start) {
      if (collapse_whitespace(heading->second) == key) {
        start = line.offset;
        level = heading->first;
      }
    } else if (heading->first <= level) {
      end = line.offset;
      break;
    }
  }
  if (!start) return append_plainly();
  if (normalize_section_text(body.substr(*start, end - *start)) == normalize_section_text(fragment)) {
    merge.outcome = KnowledgeMergeDuplicate{};
    return merge;
  }
  merge.replaces_section = true;
  std::string merged;
  const std::string_view before = core::trim_white_space_end(body.substr(0, *start));
  if (!before.empty()) merged += std::string(before) + "\n\n";
  merged += core::trim_white_space(fragment);
  const std::string_view after = core::trim_white_space_start(body.substr(end));
  if (!after.empty()) merged += "\n\n" + std::string(after);
  merge.outcome = KnowledgeMergeBody{std::move(merged)};
  return merge;
}

bool body_keeps_front_matter(const LoadedKnowledgeNote& note, std::string_view body) {
  if (note.description) return true;  // the file's own block comes first; the body's stays text
  if (body.starts_with(memory::kByteOrderMark)) body.remove_prefix(memory::kByteOrderMark.size());
  return memory::split_note_frontmatter(body).body.size() == body.size();
}

Result<std::string> write_knowledge_note_body(const LoadedKnowledgeNote& note, const std::optional<std::string>& description,
                                       std::string_view body) {
  // The model read the note masked: what it copied back keeps the user's values.
  std::string text = with_masked_lines_restored(body, note.body);
  if (text.empty() || !text.ends_with('\n')) text += '\n';
  auto written = memory::write_note_file_checked(note.path, text, description, note.revision);
  if (!written) {
    if (written.error() == memory::kRevisionConflict) return fail(written.error());
    return fail("Failed to write knowledge note " + note.path.string() + ": " + written.error());
  }
  return std::move(written->revision);
}

}  // namespace orvane::total_recall::learning
