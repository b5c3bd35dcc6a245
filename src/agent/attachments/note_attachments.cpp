/*
 * Carries a note's links from Markdown to the list the model chooses attachments from. Collection
 * resolves links one by one into candidates, with two sets shared across the note: one stops a
 * file from being offered twice, the other records which links the rendered text shows as
 * attachments. Registration then checks the candidates, stores them in the ledger under random
 * refs and returns short descriptions, from which the prompt section is written. Links that do not
 * qualify are dropped without an error during collection, while registration fails as a whole.
 */
#include "agent/attachments/note_attachments.h"

#include <glib.h>

#include <fmt/format.h>

#include "agent/attachments/attachment_limits.h"
#include "agent/attachments/attachment_types.h"
#include "agent/prompt_text.h"
#include "core/config_dir.h"
#include "core/text.h"
#include "core/uuid.h"
#include "memory/assets/attachment_resolution.h"
#include "memory/assets/model_links.h"
#include "memory/assets/note_rendering.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace note_attachments {

// The file a file URL names; nothing for another host or a bad URL.
std::optional<fs::path> file_url_path(const std::string& url) {
  // GLib allocates both strings, and g_free accepts null, so the two calls below cover success and
  // failure alike.
  gchar* host = nullptr;
  gchar* file = g_filename_from_uri(url.c_str(), &host, nullptr);
  std::optional<fs::path> path;
  if (file != nullptr && (host == nullptr || std::string_view(host) == "localhost")) path = fs::path(file);
  g_free(file);
  g_free(host);
  return path;
}

// The local file a link target names, before it is opened.
std::optional<fs::path> local_link_path(std::string_view target, const fs::path& note_path) {
  if (core::ascii_lower(target).starts_with("file://")) return file_url_path(std::string(target));
  // Decoding comes before the path tests, so "%2E%2E/a" is judged as "../a".
  const auto decoded = memory::percent_decode_utf8(target);
  if (!decoded) return std::nullopt;
  const std::string_view text = *decoded;
  if (text == "~" || text.starts_with("~/") || text.starts_with("~\\")) {
    const auto home = core::home_dir();
    if (!home) return std::nullopt;
    // Drops the two characters of "~/", so "~/docs/a.pdf" becomes docs/a.pdf under home. A form
    // such as "~name/a" is not expanded and counts as a relative path.
    return text.size() == 1 ? *home : *home / fs::path(text.substr(2));
  }
  if (text.starts_with('/')) return fs::path(text);
  // Relative links start from the note's own folder, so "img/b.png" in /n/a.md means /n/img/b.png;
  // one that climbs with a parent segment is refused.
  if (memory::has_parent_segment(text) || !note_path.has_parent_path()) return std::nullopt;
  return note_path.parent_path() / fs::path(text);
}

// Compares path text by component without touching the disk, so both paths should already be
// resolved. /home/u/docs under /home/u gives "docs" and passes; /home/u2/a gives "../u2/a" and
// fails. Equal paths give "." and count as below.
bool is_below(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// A local file outside the managed assets: somewhere in the user's own
// folders, not hidden, not the application's.
bool is_sendable_local_file(const fs::path& final_path, const fs::path& config_dir) {
  const auto home = core::home_dir();
  if (!home) return false;
  std::error_code error;
  // Symbolic links in the home path are resolved, since the comparison is purely textual. If home
  // is unknown or does not exist, no local file qualifies.
  const fs::path canonical_home = fs::canonical(*home, error);
  if (error || !is_below(final_path, canonical_home)) return false;
  // Looks at the components below home, file name included: docs/.git/a is refused, while a hidden
  // folder above home does not matter.
  for (const fs::path& component : final_path.lexically_relative(canonical_home)) {
    if (component.native().starts_with('.')) return false;
  }
  // The weak form accepts a configuration folder whose last parts do not exist yet.
  const fs::path canonical_config = fs::weakly_canonical(config_dir, error);
  return !error && !is_below(final_path, canonical_config) && final_path != canonical_config;
}

// An accepted path becomes the candidate's reference text, so it has to be valid UTF-8 without
// control characters.
bool is_plain_path_text(const std::string& text) {
  return core::checked_utf8(text).has_value() && !memory::has_control_character(text);
}

bool is_skipped_target(std::string_view target) {
  if (target.empty() || target.starts_with('#')) return true;
  for (const std::string_view scheme : {"http://", "https://", "data:", "blob:", "mailto:", "tel:"}) {
    if (target.starts_with(scheme)) return true;
  }
  return false;
}

}  // namespace note_attachments

void resolve_link_attachment(const fs::path& config_dir, std::string_view source_note, const fs::path& note_path,
                             const MarkdownLinkTarget& link, std::set<std::string>& taken_paths,
                             std::set<std::string>& attached_targets, std::vector<AttachmentCandidate>& candidates) {
  const std::string_view target = core::trim_white_space(link.target);
  if (note_attachments::is_skipped_target(target)) return;

  fs::path path;
  std::string reference;
  std::optional<memory::InspectedKnowledgeAttachment> asset;
  if (is_assets_reference(target)) {
    auto inspected = memory::inspect_knowledge_attachment(config_dir, target);
    if (!inspected) return;
    path = inspected->path;
    // The reference comes from the resolver's relative path, not from the link as typed. Path and
    // reference are taken before the result is moved into asset.
    reference = normalized_assets_reference(inspected->asset.relative_path);
    asset = std::move(*inspected);
  } else {
    const auto local = note_attachments::local_link_path(target, note_path);
    if (!local) return;
    // Opened first to learn the final path; the checks that follow judge that path rather than the
    // one the link spells. Empty files are passed over.
    auto opened = open_file_checked(*local, false, 0);
    if (!opened || opened->metadata().size == 0) return;
    if (!note_attachments::is_plain_path_text(opened->final_path().native())) return;
    if (!note_attachments::is_sendable_local_file(opened->final_path(), config_dir)) return;
    path = opened->final_path();
    reference = path.native();
  }

  // Another link to a file already taken adds no candidate, but its target is recorded so that
  // this link is shown as an attachment too.
  if (taken_paths.contains(path.native())) {
    attached_targets.insert(link.target);
    return;
  }
  taken_paths.insert(path.native());
  // Final path, size, modification time and file identity recorded below come from this one open,
  // so they describe the same file. They are the values a later check can compare to notice a
  // change.
  auto opened = open_file_checked(path, false, 0);
  if (!opened || opened->metadata().size == 0) return;
  const std::string display_name = opened->final_path().filename().native();
  if (display_name.empty() || !core::checked_utf8(display_name)) return;

  // A managed asset keeps the type its resolver gives it, which is what the
  // checks before sending compare with; a plain file is typed by its name.
  AttachmentType type = asset ? AttachmentType{asset->asset.mime_type, attachment_kind_for_media_type(asset->asset.mime_type)}
                              : attachment_type_for_name(display_name);
  const std::string_view text = core::trim_white_space(link.text);
  // Recorded exactly as the link collector gave it, not trimmed, because rendering receives these
  // targets together with the same Markdown.
  attached_targets.insert(link.target);
  candidates.push_back({.source_note = std::string(source_note),
                        .reference = std::move(reference),
                        .path = opened->final_path(),
                        .label = text.empty() ? display_name : attachment_label(text),
                        .display_name = display_name,
                        .media_type = std::move(type.media_type),
                        .kind = std::move(type.kind),
                        .size_bytes = opened->metadata().size,
                        .modified_time = opened->metadata().modified_time_ns,
                        .file_id = opened->metadata().file_id()});
}

NoteAttachments collect_markdown_attachments(const fs::path& config_dir, std::string_view source_note,
                                             const fs::path& note_path, std::string_view markdown) {
  NoteAttachments note;
  // Both sets live for one note, so a file linked from two notes becomes a candidate in each.
  std::set<std::string> taken_paths;
  std::set<std::string> attached_targets;
  for (const memory::AttachmentReference& link : memory::collect_markdown_links(markdown)) {
    // Once 32 candidates exist the remaining links are not looked at, and even one that repeats a
    // taken file stays out of attached_targets.
    if (note.candidates.size() >= kMaxNoteAttachmentCandidates) break;
    resolve_link_attachment(config_dir, source_note, note_path, {link.target, link.label}, taken_paths,
                            attached_targets, note.candidates);
  }
  // Must follow the loop, since attached_targets is complete only then.
  note.model_text = memory::render_note_for_model(markdown, attached_targets, true);
  return note;
}

Result<std::vector<ReplyAttachment>> resolve_knowledge_note_attachments(AttachmentEntries& entries,
                                                                        const std::vector<AttachmentCandidate>& candidates,
                                                                        std::size_t max_count) {
  if (candidates.size() > max_count) {
    return fail(fmt::format("Knowledge note has too many attachments: {} (max {})", candidates.size(), max_count));
  }
  std::vector<ReplyAttachment> attachments;
  for (const AttachmentCandidate& candidate : candidates) {
    if (!candidate.path.is_absolute()) return fail("Resolved knowledge attachment path must be absolute");
    const std::string_view reference = core::trim_white_space(candidate.reference);
    // An absolute reference has to name the same path as the candidate; a relative one must not
    // contain a parent segment, so "assets/../a" is refused.
    const bool safe = !reference.empty() && (reference.starts_with('/')
                                                 ? fs::path(reference) == candidate.path
                                                 : !memory::has_parent_segment(reference));
    if (!safe) return fail("Knowledge attachment has an unsafe relative path");
    // A new random ref is made on each call, so registering the same candidates twice gives
    // separate entries.
    std::string ref = "ka_" + core::uuid_v4_simple();
    entries[ref] = {.attachment_ref = ref,
                    .source_note = candidate.source_note,
                    .reference = candidate.reference,
                    .path = candidate.path,
                    .display_name = candidate.display_name,
                    .media_type = candidate.media_type,
                    .kind = candidate.kind,
                    .size_bytes = candidate.size_bytes,
                    .modified_time = candidate.modified_time,
                    .file_id = candidate.file_id};
    // The returned description leaves out path, reference and source note, which stay in the
    // ledger entry under the ref. The ref is moved last because the entry above still needs it.
    attachments.push_back({std::move(ref), candidate.label, candidate.display_name, candidate.media_type,
                           candidate.kind, candidate.size_bytes});
  }
  return attachments;
}

std::optional<std::string> available_attachments_prompt(const std::vector<ReplyAttachment>& attachments) {
  if (attachments.empty()) return std::nullopt;
  std::string section = "# 本轮可用附件\n\n需要附件时，从下列候选中选择 ref：\n\n<available_attachments>\n";
  for (const ReplyAttachment& attachment : attachments) {
    // The file name is added only if it tells the model more than the label: label "q3.pdf" for
    // q3.pdf is written once, while "Q3 report" gets a name attribute as well.
    const bool named = core::trim_white_space(attachment.label) != core::trim_white_space(attachment.display_name);
    section += named ? fmt::format("  <file ref=\"{}\" label=\"{}\" name=\"{}\" kind=\"{}\" />\n",
                                   escape_xml(attachment.attachment_ref), escape_xml(attachment.label),
                                   escape_xml(attachment.display_name), escape_xml(attachment.kind))
                     : fmt::format("  <file ref=\"{}\" label=\"{}\" kind=\"{}\" />\n",
                                   escape_xml(attachment.attachment_ref), escape_xml(attachment.label),
                                   escape_xml(attachment.kind));
  }
  section += "</available_attachments>";
  return section;
}

}  // namespace orvane::agent
