/*
 * Turns a location chosen by a model into a loaded note, with its rendered text and its checked
 * attachments. The location is first reduced to a bare file name, then the folder and the note are
 * checked on disk, and only then is the text read. Front matter is split off before rendering and
 * before attachments are collected, so both work on the same body. A bad location or file fails
 * the whole load, while a bad attachment only adds a notice.
 */
#include "memory/assets/note_for_model.h"

#include <set>

#include "core/system_error.h"
#include "core/text.h"
#include "memory/assets/attachment_names.h"
#include "memory/assets/attachment_resolution.h"
#include "memory/assets/model_links.h"
#include "memory/assets/note_rendering.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/file_text.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace {

// The file name a location names, or the location error.
Result<std::string> note_file_name(std::string_view location) {
  location = core::trim_white_space(location);
  if (location.empty() || location.starts_with('/') || location.starts_with('\\'))
    return fail("Knowledge note location is unsafe");
  // At most one prefix is removed: "./knowledge/a.md" becomes "knowledge/a.md", which the slash
  // test below then refuses.
  for (const std::string_view prefix : {"memory/knowledge/", "knowledge/", "./"}) {
    if (location.starts_with(prefix)) {
      location.remove_prefix(prefix.size());
      break;
    }
  }
  // The leading dot test also refuses ".." and a bare ".md". The ending is case-sensitive, so
  // "a.MD" does not pass.
  const bool valid = !location.empty() && !location.starts_with('.') &&
                     location.find_first_of("/\\") == std::string_view::npos && !has_control_character(location) &&
                     location.size() >= 3 && location.ends_with(".md");
  if (!valid) return fail("Knowledge note location must identify one Markdown file");
  return std::string(location);
}

// Every attachment reference is inspected, repeats included; only then are
// verified ones de-duplicated by relative path. A failed check leaves a notice
// and never the reason, which could name paths outside what the model may see.
void collect_verified_attachments(const fs::path& config_dir, std::string_view body, KnowledgeNoteForModel& note) {
  std::set<std::string> seen;
  for (const AttachmentReference& reference : collect_attachment_references(body)) {
    auto inspected = inspect_knowledge_attachment(config_dir, reference.target);
    if (!inspected) {
      note.notices.emplace_back(kUnverifiedAttachmentNotice);
      continue;
    }
    KnowledgeAsset asset = std::move(inspected->asset);
    // The first reference to a path decides its label and whether it is embedded; later ones are
    // dropped without a notice.
    if (!seen.insert(asset.relative_path).second) continue;
    const std::string_view label = core::trim_white_space(reference.label);
    asset.markdown =
        attachment_markdown(label.empty() ? std::string_view(asset.display_name) : label, asset.relative_path,
                            reference.image);
    note.attachments.push_back(std::move(asset));
  }
}

}  // namespace

Result<KnowledgeNoteForModel> load_knowledge_note_for_model(const fs::path& config_dir, std::string_view location) {
  auto name = note_file_name(location);
  if (!name) return fail(name.error());
  const fs::path folder = knowledge_dir(config_dir);
  std::error_code error;
  // symlink_status does not follow links, so a link is seen as a link and not as whatever it
  // points to.
  const fs::file_status folder_status = fs::symlink_status(folder, error);
  if (error || !fs::exists(folder_status)) return fail("Knowledge directory does not exist");
  if (!is_real_directory(folder_status)) return fail("Knowledge directory is not a real directory");
  const fs::file_status note_status = fs::symlink_status(folder / *name, error);
  if (error || !fs::exists(note_status)) return fail("Knowledge note does not exist");
  // A linked note is refused even when its target lies in the same folder.
  if (fs::is_directory(note_status) || fs::is_symlink(note_status)) return fail("Knowledge note is not a regular file");
  const fs::path canonical_folder = fs::canonical(folder, error);
  if (error) return fail("Failed to resolve knowledge directory: " + core::system_error_text(error));
  fs::path canonical_note = fs::canonical(folder / *name, error);
  if (error) return fail("Failed to resolve knowledge note: " + core::system_error_text(error));
  // Both sides are canonical, so a link higher up in the configuration path changes them alike and
  // does not cause a false mismatch.
  if (canonical_note.parent_path() != canonical_folder)
    return fail("Knowledge note resolves outside the knowledge directory");
  auto text = read_text_file(canonical_note);
  if (!text) return fail("Failed to read knowledge note: " + text.error());
  NoteFrontmatter parsed = parse_note_frontmatter(*text);
  KnowledgeNoteForModel note;
  note.location = "memory/knowledge/" + *name;
  // With no attached targets and no marking, attachment links shrink to their labels. Links
  // refused for other reasons still carry the unavailable mark.
  note.model_text = render_note_for_model(parsed.body, {}, false);
  collect_verified_attachments(config_dir, parsed.body, note);
  // The moves come last because rendering and collecting still read parsed.body.
  note.path = std::move(canonical_note);
  note.body = std::move(parsed.body);
  return note;
}

}  // namespace orvane::memory
