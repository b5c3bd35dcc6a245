#pragma once
// The files a knowledge note links, found, described and registered in the
// run's ledger under fresh refs, and the prompt section that offers them to
// the model. Collection opens files: call it on the blocking pool.
//
// Which files qualify: a managed asset of the knowledge folder, or a local
// file under the home folder that lies outside the configuration folder with
// no hidden folder or file on its way from home (so no ~/.ssh key or app
// secret can be staged by a note that an injected instruction wrote). Any
// other link is passed over as silently as one that leads nowhere.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agent/files/safe_file.h"
#include "agent/reply_checks/attachment_ledger.h"
#include "core/result.h"

namespace orvane::agent {

// A linked file before it is registered.
struct AttachmentCandidate {
  std::string source_note;  // "memory/knowledge/<name>.md"
  std::string reference;    // "assets/..." or the absolute path text
  std::filesystem::path path;
  std::string label;
  std::string display_name;
  std::string media_type;
  std::string kind;
  std::uint64_t size_bytes = 0;
  std::optional<std::int64_t> modified_time;
  std::optional<FileId> file_id;
};

struct NoteAttachments {
  std::string model_text;  // the note as the model reads it, the attached links shown as attachments
  std::vector<AttachmentCandidate> candidates;  // in the order their links end, at most 32
};

struct MarkdownLinkTarget {
  std::string target;
  std::string text;
};

NoteAttachments collect_markdown_attachments(const std::filesystem::path& config_dir, std::string_view source_note,
                                             const std::filesystem::path& note_path, std::string_view markdown);

// One link: appends at most one candidate. `taken_paths` holds the paths of
// the files already made candidates; `attached_targets` gets every link target that
// leads to one of them.
void resolve_link_attachment(const std::filesystem::path& config_dir, std::string_view source_note,
                             const std::filesystem::path& note_path, const MarkdownLinkTarget& link,
                             std::set<std::string>& taken_paths, std::set<std::string>& attached_targets,
                             std::vector<AttachmentCandidate>& candidates);

// Registers the candidates under new refs ("ka_" + 32 hexadecimal digits) in
// entries the caller holds locked; more than `max_count` registers none. A
// refusal leaves the entries already registered in place and returns no ref.
Result<std::vector<ReplyAttachment>> resolve_knowledge_note_attachments(AttachmentEntries& entries,
                                                                        const std::vector<AttachmentCandidate>& candidates,
                                                                        std::size_t max_count);

// "# 本轮可用附件" and the <available_attachments> list; nothing without attachments.
std::optional<std::string> available_attachments_prompt(const std::vector<ReplyAttachment>& attachments);

}  // namespace orvane::agent
