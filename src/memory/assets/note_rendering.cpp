/*
 * Walks the CommonMark tree of a note for two purposes: to write the text a model sees, and to
 * list the links a note contains. The writer gathers link text in a stack of frames and, when a
 * link closes, decides what of its label and target appears. A counter of open hidden elements
 * suppresses content between inline tags such as script. Both uses share one walk function, which
 * owns the tree for the length of the visit, so nodes and their text must not be kept beyond it.
 */
#include "memory/assets/note_rendering.h"

#include <cmark.h>

#include <array>
#include <functional>
#include <memory>

#include "core/text.h"
#include "memory/assets/model_links.h"
#include "memory/assets/reference_patterns.h"

namespace orvane::memory {

namespace {

using Document = std::unique_ptr<cmark_node, decltype(&cmark_node_free)>;
using Iterator = std::unique_ptr<cmark_iter, decltype(&cmark_iter_free)>;

// Plain CommonMark: no tables, task lists, strikethrough or other extensions.
Document parse_markdown(std::string_view text) {
  return Document(cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT), &cmark_node_free);
}

// cmark returns null for nodes without a literal. The view borrows the node's memory and ends with
// the document.
std::string_view literal(cmark_node* node) {
  const char* text = cmark_node_get_literal(node);
  return text ? std::string_view(text) : std::string_view{};
}

std::string destination(cmark_node* node) {
  const char* url = cmark_node_get_url(node);
  return url ? url : "";
}

// Paragraphs of tight list items are not separate blocks in the walk: their
// text follows the item's dash directly.
bool is_tight_paragraph(cmark_node* node) {
  cmark_node* item = cmark_node_parent(node);
  if (item == nullptr || cmark_node_get_type(item) != CMARK_NODE_ITEM) return false;
  cmark_node* list = cmark_node_parent(item);
  return list != nullptr && cmark_node_get_list_tight(list) != 0;
}

constexpr std::array<std::string_view, 5> kHiddenElements{"script", "style", "template", "object", "iframe"};

bool continues_with(std::string_view rest, std::string_view allowed) {
  return !rest.empty() && (allowed.find(rest.front()) != std::string_view::npos);
}

// -1 for a closing tag of a hidden element, +1 for an opening one, 0 otherwise.
int hidden_depth_change(std::string_view html) {
  const std::string lower = core::ascii_lower(core::trim_white_space(html));
  const std::string_view text = lower;
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  for (const std::string_view element : kHiddenElements) {
    const std::string closing = "</" + std::string(element);
    if (text.starts_with(closing)) {
      const std::string_view rest = text.substr(closing.size());
      if (rest.empty() || continues_with(rest, std::string(kSpace) + ">")) return -1;
    }
    const std::string opening = "<" + std::string(element);
    if (text.starts_with(opening) && continues_with(text.substr(opening.size()), std::string(kSpace) + ">/") &&
        !text.ends_with("/>"))
      return 1;
  }
  return 0;
}

// A link or image that has been entered but not yet left; text collects the label as it will be
// shown.
struct LinkFrame {
  std::string target;
  std::string text;
  bool image = false;
};

class ModelTextWriter {
 public:
  ModelTextWriter(const std::set<std::string>& attached, bool mark) : attached_(attached), mark_(mark) {}

  void visit(cmark_event_type event, cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    const bool enter = event == CMARK_EVENT_ENTER;
    // Handled before the hidden test, because the closing tag itself arrives while content is
    // hidden. The tags are never written out.
    if (type == CMARK_NODE_HTML_INLINE) {
      const int change = hidden_depth_change(literal(node));
      // A stray closing tag at depth 0 is ignored; the unsigned counter would otherwise wrap and
      // hide everything after it.
      if (change < 0 && hidden_depth_ > 0) --hidden_depth_;
      if (change > 0 && hidden_depth_ < UINT32_MAX) ++hidden_depth_;
      return;
    }
    if (hidden_depth_ > 0) return;
    switch (type) {
      case CMARK_NODE_TEXT:
        write_inline(literal(node));
        break;
      case CMARK_NODE_CODE:
        // Inside a link the code joins the label without its backticks.
        if (frames_.empty()) {
          out_ += '`';
          out_ += literal(node);
          out_ += '`';
        } else {
          frames_.back().text += literal(node);
        }
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
        write_inline("\n");
        break;
      case CMARK_NODE_HEADING:
        if (enter) {
          write_block(std::string(static_cast<std::size_t>(cmark_node_get_heading_level(node)), '#') + " ");
        } else {
          write_block("\n\n");
        }
        break;
      case CMARK_NODE_PARAGRAPH:
        if (!enter && !is_tight_paragraph(node)) write_block("\n\n");
        break;
      case CMARK_NODE_CODE_BLOCK:
        if (!frames_.empty()) break;
        out_ += "```\n";
        out_ += literal(node);
        // Keeps the closing fence on its own line. An empty block adds nothing here, as the
        // opening fence already ended with a newline.
        if (out_.empty() || !out_.ends_with('\n')) out_ += '\n';
        out_ += "```\n\n";
        break;
      case CMARK_NODE_ITEM:
        if (enter) {
          // Numbered lists get dashes as well; their numbers are not kept.
          write_block("- ");
        } else if (frames_.empty() && !out_.ends_with('\n')) {
          out_ += '\n';
        }
        break;
      case CMARK_NODE_LIST:
        if (!enter) write_block("\n");
        break;
      case CMARK_NODE_EMPH:
        // Runs on entry and on exit, so one case writes both the opening and the closing mark. The
        // same goes for strong text.
        write_block("*");
        break;
      case CMARK_NODE_STRONG:
        write_block("**");
        break;
      case CMARK_NODE_THEMATIC_BREAK:
        write_block("\n---\n");
        break;
      case CMARK_NODE_LINK:
      case CMARK_NODE_IMAGE:
        if (enter) {
          frames_.push_back({destination(node), {}, type == CMARK_NODE_IMAGE});
        } else if (!frames_.empty()) {
          // The frame is popped before its piece is written, so the text of an image inside a link
          // lands in the outer link's label and not in its own.
          LinkFrame frame = std::move(frames_.back());
          frames_.pop_back();
          write_inline(piece(frame));
        }
        break;
      // HTML blocks end up here, so their content is left out whole.
      default:
        break;
    }
  }

  // The filter sees the joined text, after every piece has been written.
  std::string finish() { return hide_model_references(core::trim_white_space(out_)); }

 private:
  // Text goes into the innermost open link's label, else to the output.
  void write_inline(std::string_view text) {
    if (frames_.empty()) {
      out_ += text;
    } else {
      frames_.back().text += text;
    }
  }
  // Structure is written only outside links.
  void write_block(std::string_view text) {
    if (frames_.empty()) out_ += text;
  }

  // Decides what a closed link becomes: a bare label, a label with the unavailable mark, or a
  // Markdown link. Images are written as links too, without the "!".
  std::string piece(const LinkFrame& frame) const {
    const std::string_view label = core::trim_white_space(frame.text);
    const std::string url(core::trim_white_space(frame.target));
    // A label can repeat the target or be a path itself, so it has to pass the link rules as well.
    // Decoding both sides makes "a b.md" equal to "a%20b.md". A refused or empty label is replaced
    // by the Chinese word for image or attachment.
    const bool label_shown = !label.empty() && !is_attachment_link(label) &&
                             decode_link_text(label) != decode_link_text(frame.target) &&
                             is_safe_model_link(label, false);
    const std::string shown = label_shown ? std::string(label) : frame.image ? "图片" : "附件";
    // Must precede the attachment test, which would mark an attached target as unavailable when
    // marking is on. The trimmed target has to match the set's spelling exactly.
    if (!attached_.empty() && attached_.contains(url)) return shown;
    if (url.empty() || is_attachment_link(url)) return mark_ ? shown + std::string(kReferenceUnavailable) : shown;
    if (is_safe_model_link(url, frame.image)) return "[" + shown + "](" + url + ")";
    return shown + std::string(kReferenceUnavailable);
  }

  // Held by reference, so the caller's set must outlive the writer.
  const std::set<std::string>& attached_;
  bool mark_;
  std::string out_;
  std::vector<LinkFrame> frames_;
  std::uint32_t hidden_depth_ = 0;
};

template <class Visit>
void walk(std::string_view markdown, Visit&& visit) {
  Document document = parse_markdown(markdown);
  // Declared after the document so that it is destroyed first; the iterator refers to the
  // document's nodes.
  Iterator iterator(cmark_iter_new(document.get()), &cmark_iter_free);
  for (cmark_event_type event; (event = cmark_iter_next(iterator.get())) != CMARK_EVENT_DONE;) {
    visit(event, cmark_iter_get_node(iterator.get()));
  }
}

}  // namespace

std::string render_note_for_model(std::string_view markdown, const std::set<std::string>& attached_targets,
                                  bool mark_unavailable) {
  ModelTextWriter writer(attached_targets, mark_unavailable);
  walk(markdown, [&](cmark_event_type event, cmark_node* node) { writer.visit(event, node); });
  return writer.finish();
}

std::vector<AttachmentReference> collect_markdown_links(std::string_view markdown,
                                                       const std::function<bool(std::string_view)>& opens) {
  std::vector<AttachmentReference> references;
  std::optional<AttachmentReference> current;
  // Identifies the link being collected, so that leaving an image nested in it does not end it
  // early.
  cmark_node* opened_by = nullptr;
  walk(markdown, [&](cmark_event_type event, cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    const bool link = type == CMARK_NODE_LINK || type == CMARK_NODE_IMAGE;
    if (link && event == CMARK_EVENT_ENTER) {
      // Only one link is open at a time: inside an accepted link a nested image adds its text to
      // the label and gets no entry. If the outer target is rejected, the image can still be
      // accepted. An empty opens accepts every target.
      if (std::string target = destination(node); !current && (!opens || opens(target))) {
        current = AttachmentReference{std::move(target), {}, type == CMARK_NODE_IMAGE};
        opened_by = node;
      }
    } else if (link && current && node == opened_by) {
      references.push_back(std::move(*current));
      current.reset();
    } else if (current && (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE)) {
      current->label += literal(node);
    }
  });
  return references;
}

std::vector<AttachmentReference> collect_attachment_references(std::string_view markdown) {
  return collect_markdown_links(markdown, [](std::string_view target) { return is_attachment_link(target); });
}

}  // namespace orvane::memory
