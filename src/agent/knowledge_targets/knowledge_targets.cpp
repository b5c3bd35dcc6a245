#include "agent/knowledge_targets/knowledge_targets.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <set>

#include "agent/prompt_text.h"
#include "core/text.h"
#include "memory/assets/model_links.h"
#include "memory/assets/note_rendering.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/file_text.h"
#include "memory/storage/note_naming.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace knowledge_targets {

constexpr std::size_t kMaxNoteAttachmentLabels = 32;

struct KindRow {
  std::string_view kind;
  std::array<std::string_view, 12> extensions;
};
constexpr KindRow kKindsByExtension[] = {
    {"image", {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "svg", "webp", "heic", "heif", "avif"}},
    {"video", {"mp4", "mov", "m4v", "avi", "mkv", "webm"}},
    {"audio", {"mp3", "wav", "m4a", "aac", "ogg", "flac", "opus"}},
    {"document", {"md", "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "csv"}},
};

std::chrono::system_clock::time_point modification_time(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// A note file of the folder whose stem is text, or nothing.
std::optional<std::string> note_stem(const fs::directory_entry& entry) {
  if (!memory::is_knowledge_note_path(entry.path())) return std::nullopt;
  std::string stem = entry.path().stem().native();
  if (!core::checked_utf8(stem)) return std::nullopt;
  return stem;
}

std::vector<NoteAttachmentLabel> attachment_labels(std::string_view body) {
  std::vector<NoteAttachmentLabel> labels;
  std::set<std::string> seen;
  const auto links = memory::collect_markdown_links(
      body, [](std::string_view target) { return note_asset_link_name(target).has_value(); });
  for (const memory::AttachmentReference& link : links) {
    if (labels.size() >= kMaxNoteAttachmentLabels) break;
    std::string file_name = note_asset_link_name(link.target).value_or("");
    if (!seen.insert(file_name).second) continue;
    labels.push_back({note_attachment_kind(file_name), note_attachment_label(link.label, file_name)});
  }
  return labels;
}

struct CatalogEntry {
  std::string name;
  std::optional<std::string> description;
  std::chrono::system_clock::time_point modified;
};

}  // namespace knowledge_targets

bool is_archived_note_stem(std::string_view stem) {
  std::string_view title = core::trim_white_space(stem);
  if (const std::size_t dot = title.rfind('.'); dot != std::string_view::npos) title = title.substr(0, dot);
  return title.starts_with("[归档]");
}

void collect_knowledge_targets(bool& archived_seen, std::vector<KnowledgeTarget>& targets, const fs::path& folder,
                               std::string_view location_prefix, std::string_view reader) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const auto stem = knowledge_targets::note_stem(*entries);
    if (!stem) continue;
    if (is_archived_note_stem(*stem)) {
      archived_seen = true;
      continue;
    }
    const bool knowledge_note = reader == kKnowledgeNoteReader;
    if (knowledge_note && memory::builtin_knowledge_kind(*stem)) continue;
    KnowledgeTarget target{*stem, std::string(location_prefix) + *stem + ".md", {}, std::nullopt, std::string(reader),
                           knowledge_targets::modification_time(entries->path())};
    if (auto text = memory::read_text_file(entries->path())) {
      memory::NoteFrontmatter note = memory::parse_note_frontmatter(*text);
      target.description = std::move(note.description);
      if (knowledge_note) target.attachments = knowledge_targets::attachment_labels(note.body);
    }
    targets.push_back(std::move(target));
  }
}

void sort_knowledge_targets(std::vector<KnowledgeTarget>& targets) {
  std::ranges::sort(targets, [](const KnowledgeTarget& a, const KnowledgeTarget& b) {
    if (a.modified != b.modified) return a.modified > b.modified;
    return a.name < b.name;
  });
}

std::optional<std::string> note_asset_link_name(std::string_view destination) {
  std::string_view encoded;
  for (const std::string_view prefix : {"./assets/", "./.assets/"}) {
    if (destination.starts_with(prefix)) encoded = destination.substr(prefix.size());
  }
  if (encoded.empty() || encoded.find_first_of("/\\?#") != std::string_view::npos) return std::nullopt;
  for (std::size_t at = encoded.find('%'); at != std::string_view::npos; at = encoded.find('%', at + 1)) {
    if (at + 2 >= encoded.size() || memory::hex_digit_value(encoded[at + 1]) < 0 ||
        memory::hex_digit_value(encoded[at + 2]) < 0) {
      return std::nullopt;
    }
  }
  auto name = memory::percent_decode_utf8(encoded);
  if (!name || name->empty() || *name == "." || *name == ".." || name->find_first_of("/\\") != std::string::npos ||
      memory::has_control_character(*name) || memory::has_percent_escape(*name)) {
    return std::nullopt;
  }
  return name;
}

std::string note_attachment_label(std::string_view link_text, std::string_view file_name) {
  constexpr std::size_t kMaxChars = 80;
  std::string label;
  bool blank = true;
  for (const char32_t c : core::decode_chars(link_text)) {
    if (core::is_white_space(c)) {
      blank = true;
      continue;
    }
    if (blank && !label.empty()) label += ' ';
    blank = false;
    core::append_utf8(label, c);
  }
  if (label.empty()) label = core::trimmed(file_name);
  if (core::count_chars(label) <= kMaxChars) return label;
  return core::truncate_chars(label, kMaxChars - 1) + "…";
}

std::string note_attachment_kind(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return default_attachment_kind();
  const std::string extension = core::ascii_lower(file_name.substr(dot + 1));
  for (const auto& row : knowledge_targets::kKindsByExtension) {
    if (std::ranges::find(row.extensions, extension) != row.extensions.end() && !extension.empty()) {
      return std::string(row.kind);
    }
  }
  return default_attachment_kind();
}

std::optional<std::string> build_knowledge_catalog(const fs::path& config_dir) {
  const fs::path folder = config_dir / "memory" / "knowledge";
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::vector<knowledge_targets::CatalogEntry> catalog;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const auto stem = knowledge_targets::note_stem(*entries);
    if (!stem || is_archived_note_stem(*stem)) continue;
    auto text = memory::read_text_file(entries->path());
    if (!text) continue;
    catalog.push_back({*stem, memory::parse_note_frontmatter(*text).description,
                       knowledge_targets::modification_time(entries->path())});
  }
  if (catalog.empty()) return std::nullopt;
  std::ranges::sort(catalog, [](const auto& a, const auto& b) {
    if (a.modified != b.modified) return a.modified > b.modified;
    return a.name < b.name;
  });
  std::string text = "<knowledge_targets>\n";
  for (const auto& entry : catalog) {
    text += "  <target>\n    <title>" + escape_xml_text(entry.name) + "</title>\n";
    if (const std::string description = compact_lines(entry.description.value_or("")); !description.empty()) {
      text += "    <description>" + escape_xml_text(description) + "</description>\n";
    }
    text += "    <location>" + escape_xml_text("memory/knowledge/" + entry.name + ".md") + "</location>\n  </target>\n";
  }
  text += "</knowledge_targets>";
  return text;
}

std::optional<std::string> json_string_value(const json::Value& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::string default_attachment_kind() { return "file"; }

}  // namespace orvane::agent
