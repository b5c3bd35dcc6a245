#pragma once
// The only way the text of a knowledge note reaches a language model: the
// Markdown rendered into plain text in which no local path, no address other
// than http(s), no script and no attachment link survives. Pure; any thread.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::memory {

inline constexpr std::string_view kReferenceHidden = "[引用已隐藏]";
inline constexpr std::string_view kReferenceUnavailable = "（引用不可用）";

// `attached_targets`: link targets the caller sends alongside as files (shown
// by their label alone). `mark_unavailable`: attachment links that were not
// sent, and empty targets, get the unavailable marker.
std::string render_note_for_model(std::string_view markdown, const std::set<std::string>& attached_targets,
                                  bool mark_unavailable);

// An attachment link of a note body: its target as written, the text of its
// label, and whether it is an image. In body order, repeats included.
struct AttachmentReference {
  std::string target;
  std::string label;
  bool image = false;
};
std::vector<AttachmentReference> collect_attachment_references(std::string_view markdown);
// The links and images of the body whose target `opens` accepts (all of them
// without it), each with the text of its label, in the order they end; a link
// or image inside a taken one only adds its text to the outer label.
std::vector<AttachmentReference> collect_markdown_links(std::string_view markdown,
                                                       const std::function<bool(std::string_view)>& opens = {});

}  // namespace orvane::memory
