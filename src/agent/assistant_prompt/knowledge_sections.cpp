/*
 * Turns notes below the configuration directory into two prompt sections with XML-style entries.
 * The index path gathers targets from two folders into one list, sorts it and writes where and how
 * to read a note, not its body. The always-loaded path puts the bodies of two built-in notes into
 * the prompt and hands back the files they link as candidates that are not yet registered.
 * Descriptions and bodies are masked first and escaped last, so masking sees the text before
 * escaping changes its characters.
 */
#include "agent/assistant_prompt/knowledge_sections.h"

#include <fmt/format.h>

#include "agent/assistant_prompt/fixed_sections.h"
#include "agent/knowledge_targets/knowledge_targets.h"
#include "agent/prompt_text.h"
#include "core/text.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/listing.h"
#include "memory/storage/note_naming.h"
#include "total_recall/learning/outgoing_text.h"

namespace orvane::agent {

namespace fs = std::filesystem;

std::optional<std::string> build_knowledge_target_entries(const fs::path& config_dir) {
  // Shared by both collecting calls, so an archived note in either folder is enough to keep the
  // section.
  bool archived_seen = false;
  std::vector<KnowledgeTarget> targets;
  collect_knowledge_targets(archived_seen, targets, config_dir / "memory" / "knowledge", "memory/knowledge/",
                            kKnowledgeNoteReader);
  collect_knowledge_targets(archived_seen, targets, config_dir / "memory", "memory/", kFileReader);
  // With archived notes alone the section is still built, and it then holds just the header and
  // the closing tag.
  if (targets.empty() && !archived_seen) return std::nullopt;
  sort_knowledge_targets(targets);
  std::string section(kKnowledgeIndexHeader);
  for (const KnowledgeTarget& target : targets) {
    section += "  <note>\n    <name>" + escape_xml(target.name) + "</name>\n";
    // Emptiness is judged after masking and compacting, so a description that comes out empty gets
    // no element at all.
    if (const std::string description =
            compact_lines(total_recall::learning::outgoing_text(target.description.value_or("")));
        !description.empty()) {
      section += "    <description>" + escape_xml(description) + "</description>\n";
    }
    section += "    <location>" + escape_xml(target.location) + "</location>\n";
    section += "    <reader>" + target.reader + "</reader>\n";
    if (!target.attachments.empty()) {
      section += fmt::format("    <attachments count=\"{}\">\n", target.attachments.size());
      for (const NoteAttachmentLabel& attachment : target.attachments) {
        section += "      <attachment kind=\"" + escape_xml(attachment.kind) + "\">" + escape_xml(attachment.label) +
                   "</attachment>\n";
      }
      section += "    </attachments>\n";
    }
    section += "  </note>\n";
  }
  // Closes a tag that kKnowledgeIndexHeader has to open, since nothing in this function writes the
  // opening one.
  section += "</available_notes>";
  return section;
}

AlwaysLoadedKnowledge load_always_loaded_knowledge(const fs::path& config_dir) {
  AlwaysLoadedKnowledge loaded;
  std::vector<std::string> entries;
  const auto notes = memory::builtin_knowledge_targets(
      config_dir / "memory" / "knowledge",
      {memory::BuiltinKnowledgeKind::about_me, memory::BuiltinKnowledgeKind::business_faq});
  for (const memory::BuiltinKnowledgeTarget& note : notes) {
    if (!note.snapshot.text) continue;
    const std::string name(memory::builtin_knowledge_title(note.kind));
    // Frontmatter is cut off first, so links in it are not collected. The source note is a path
    // built from the title, while relative links resolve against the snapshot's real path.
    NoteAttachments attachments =
        collect_markdown_attachments(config_dir, "memory/knowledge/" + name + ".md", note.snapshot.path,
                                     memory::parse_note_frontmatter(*note.snapshot.text).body);
    const std::string outgoing = total_recall::learning::outgoing_text(attachments.model_text);
    const std::string_view text = core::trim_white_space(outgoing);
    // Leaving before the candidates are moved keeps files of a note with a blank body out of the
    // result.
    if (text.empty()) continue;
    for (AttachmentCandidate& candidate : attachments.candidates) loaded.attachments.push_back(std::move(candidate));
    entries.push_back(fmt::format("  <knowledge role=\"{}\">\n    <name>{}</name>\n    <body>\n{}\n    </body>\n  </knowledge>",
                                  memory::builtin_knowledge_key(note.kind), escape_xml(name), escape_xml(text)));
  }
  // No attachments are lost here: candidates are added only together with an entry.
  if (entries.empty()) return loaded;
  std::string section = std::string(kAlwaysLoadedKnowledgeHeader) + "\n\n<always_loaded_knowledge>\n";
  for (std::size_t i = 0; i < entries.size(); ++i) section += (i == 0 ? "" : "\n") + entries[i];
  section += "\n</always_loaded_knowledge>";
  loaded.section = std::move(section);
  return loaded;
}

}  // namespace orvane::agent
