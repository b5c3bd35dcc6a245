// Notes rendered for language models: no local path, no address other than
// http(s), no script and no attachment link survives.
#include <gtest/gtest.h>

#include "memory/assets/model_links.h"
#include "memory/assets/note_rendering.h"

namespace orvane::memory {
namespace {

// Feeds Markdown to the note renderer and its link helpers and compares the results with fixed
// expectations. The golden rows go through `render`, which names no attached targets and leaves
// marking off, while the marking test calls `render_note_for_model` itself to vary those two
// arguments. The link table checks the predicates the text depends on one by one, and the last
// test checks the collector of attachment references. The tests use no fixture and share no state,
// so they can run in any order.
struct Golden {
  const char* name;
  const char* markdown;
  const char* model_text;
};

// With no attached targets and marking off, an attachment link is reduced to its bare label, while
// a refused scheme or parent path still gets the unavailable suffix.
std::string render(std::string_view markdown) { return render_note_for_model(markdown, {}, false); }

TEST(NoteForModel, GoldenRenderings) {
  // A label that is empty, spans two lines, names a local path or repeats its target is replaced
  // by a generic word, 图片 for an image and 附件 for a link, while an https target stays. In the
  // encoded row `%253a` becomes `%3a` and only a second decoding gives the colon, so one pass
  // would not reveal the scheme.
  const std::vector<Golden> goldens = {
      {"script between tags", "a <script>x</script> b", "a  b"},
      {"never closed script hides the rest", "a <script>x\n\nstill hidden [l](https://a.b)", "a"},
      {"self-closed iframe hides nothing", "a <iframe src=x/> b", "a  b"},
      {"upper-case style", "a <STYLE>x</STYLE> b", "a  b"},
      {"HTML block dropped whole", "<script>\nalert(1)\n</script>\n\nafter", "after"},
      {"https link stays", "[docs](https://example.com/x)", "[docs](https://example.com/x)"},
      {"ftp link refused", "[site](ftp://example.com/f)", "site（引用不可用）"},
      {"mailto stays", "[mail](mailto:someone@example.com)", "[mail](mailto:someone@example.com)"},
      {"image to https becomes a link", "![pic](https://e.com/a.png)", "[pic](https://e.com/a.png)"},
      {"relative image refused", "![pic](c.png)", "pic（引用不可用）"},
      {"parent link", "[x](../x.md)", "x（引用不可用）"},
      {"drive link", "[x](C:/x.md)", "x（引用不可用）"},
      {"data link", "[x](data:text/html,hi)", "x（引用不可用）"},
      {"plain ftp and https", "see ftp://a.b/c and https://d.e/f", "see [引用已隐藏] and https://d.e/f"},
      {"plain drive path", "open C:\\Users\\me\\a.txt now", "open [引用已隐藏] now"},
      {"plain home path in brackets", "(/home/me/secret)", "([引用已隐藏]"},
      {"plain data reference", "x data:text/plain;base64,aGk= y", "x [引用已隐藏] y"},
      {"encoded javascript", "javascript%253aalert(1)", "[引用已隐藏]"},
      {"attachment link unmarked", "[Report](./assets/q3.pdf)", "Report"},
      {"image without text", "![](./assets/a.png)", "图片"},
      {"link text is its target", "[./assets/a.png](./assets/a.png)", "附件"},
      {"label over two lines", "[two\nlines](https://e.com)", "[附件](https://e.com)"},
      {"label is a local path", "[/etc/passwd](https://e.com)", "[附件](https://e.com)"},
      {"task list is plain text", "- [ ] task", "- [ ] task"},
      {"heading then paragraph", "# Title\n\npara", "# Title\n\npara"},
      {"tight list", "- a\n- b\n\nafter", "- a\n- b\n\nafter"},
      {"emphasis, code and rule", "*a* **b** `c`\n\n---\n\nd", "*a* **b** `c`\n\n\n---\nd"},
      {"code block", "```js\nlet a = 1;\n```", "```\nlet a = 1;\n```"},
      {"autolink", "<https://e.com>", "[附件](https://e.com)"},
      {"nested image in link", "[![alt](https://e.com/i.png)](https://e.com)", "[[alt](https://e.com/i.png)](https://e.com)"},
  };
  for (const auto& golden : goldens) EXPECT_EQ(render(golden.markdown), golden.model_text) << golden.name;
}

TEST(NoteForModel, MarkingAndAttachedTargets) {
  // With marking on, the suffix depends on whether the target is in the given set; the target
  // itself is printed in neither case.
  EXPECT_EQ(render_note_for_model("[Report](./assets/q3.pdf)", {}, true), "Report（引用不可用）");
  EXPECT_EQ(render_note_for_model("[Report](./assets/q3.pdf)", {"./assets/q3.pdf"}, true), "Report");
  // An empty target counts as unavailable too, but shows it only when marking is on.
  EXPECT_EQ(render_note_for_model("[empty]()", {}, true), "empty（引用不可用）");
  EXPECT_EQ(render_note_for_model("[empty]()", {}, false), "empty");
}

TEST(NoteForModel, LinkSafetyTable) {
  struct Row {
    const char* link;
    bool link_safe;
    bool image_safe;
  };
  // Images accept http(s) alone, while links also accept mailto, tel and relative paths.
  // `a%2F..%2Fb` shows its parent segment only once decoded to `a/../b`, and `%2541` is refused
  // although it ends as a plain letter: `%41`, then `A`.
  const std::vector<Row> rows = {
      {"https://e.com", true, true},   {"HTTP://e.com", true, true},    {"notes/a.md", true, false},
      {"mailto:a@b.c", true, false},   {"tel:123", true, false},        {"ftp://e.com", false, false},
      {"file:///etc", false, false},   {"blob:x", false, false},        {"/etc/passwd", false, false},
      {"~/x", false, false},           {"c:\\x", false, false},         {"a/../b", false, false},
      {"a%2F..%2Fb", false, false},    {"%2541", false, false},         {"a\tb", false, false},
      {"javascript:alert(1)", false, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(is_safe_model_link(row.link, false), row.link_safe) << row.link;
    EXPECT_EQ(is_safe_model_link(row.link, true), row.image_safe) << row.link;
  }
  // The scheme comes back in lower case, and must be non-empty and start with a letter.
  EXPECT_EQ(link_scheme("Web+Cal.x-y:z"), "web+cal.x-y");
  EXPECT_EQ(link_scheme(":x"), std::nullopt);
  EXPECT_EQ(link_scheme("1a:x"), std::nullopt);
  EXPECT_EQ(decode_link_text("a%20b%E4%B8%AD"), "a b中");
  // A lone 0xFF byte is not valid UTF-8, so the text comes back undecoded.
  EXPECT_EQ(decode_link_text("%FF"), "%FF");
}

TEST(NoteForModel, AttachmentReferencesInBodyOrder) {
  // The https link is left out, but the reference after the unclosed script tag is collected even
  // though rendering hides such text.
  const auto references = collect_attachment_references(
      "![shot](./assets/a.png) [Report `v2`](assets/q3.pdf) [web](https://e.com) <script>[hidden](.assets/h.txt)");
  // Fatal on purpose, since the lines below index into the list.
  ASSERT_EQ(references.size(), 3u);
  EXPECT_EQ(references[0].target, "./assets/a.png");
  EXPECT_TRUE(references[0].image);
  EXPECT_EQ(references[1].label, "Report v2");
  EXPECT_EQ(references[2].target, ".assets/h.txt");
}

}  // namespace
}  // namespace orvane::memory
