// Web pages as the model reads them: the rewriter's removals, line breaks
// and marks, the tag stripper on its own, the line tidying and both entity
// passes, and the fallback when the rewritten page holds no text.
#include "agent/web/html_to_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::agent {
namespace {

struct WebPageCase {
  const char* name;
  std::string page;
  std::string text;
};

class HtmlToText : public ::testing::TestWithParam<WebPageCase> {};

TEST_P(HtmlToText, Golden) { EXPECT_EQ(html_to_text(GetParam().page), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Pages, HtmlToText,
    ::testing::Values(
        WebPageCase{"HeadingThenParagraph", "<h2>Title</h2><p>One &amp; two</p>", "\n## Title\nOne & two\n"},
        WebPageCase{"EveryHeadingLevel", "<h1>a</h1><h3>c</h3><h4>d</h4><h6>f</h6>", "\n# a\n### c\n#### d\n#### f\n"},
        WebPageCase{"ListItems", "<ul><li>a</li><li>b</li></ul>", "\n- a\n- b\n"},
        WebPageCase{"FiveBlankLinesBecomeTwo", "<p>one</p>\n\n\n\n\n<p>two</p>", "\none\n\n\ntwo\n"},
        WebPageCase{"BlankLinesAtTheStartAreCappedToo", "<div></div>\n\n\n\n<p>x</p>", "\n\nx\n"},
        WebPageCase{"LinesTrimmedAndCarriageReturnsGo", "<div>  a  \r\n\t b </div>", "\na\nb\n"},
        WebPageCase{"FurnitureRemovedWithItsContent",
                 "<header>Site</header><nav>Menu</nav><main><p>Body</p></main><aside>Ads</aside>"
                 "<footer>(c)</footer><script>var x = '<p>';</script><style>p{}</style>"
                 "<iframe>frame</iframe><noscript>enable js</noscript>",
                 "\nBody\n"},
        WebPageCase{"NothingOfFormOrSvg",
                 "<p>keep</p><form><label>Name</label><input value=v></form><svg><text>drawn</text></svg>",
                 "\nkeep\n"},
        WebPageCase{"EntitiesDecodedTwiceOnTheRewriterPath", "<p>&amp;amp;lt;b&amp;amp;gt;</p>", "\n<b>\n"},
        WebPageCase{"OnlyTheSixEntities", "<p>a&nbsp;b &#39;c&#39; &apos; &copy; &#60;</p>",
                 "\na b 'c' &apos; &copy; &#60;\n"},
        WebPageCase{"BreaksAndRows", "a<br>b<table><tr><td>1</td></tr><tr><td>2</td></tr></table>", "a\nb\n1\n2\n"},
        WebPageCase{"UpperCaseTagsMatch", "<P>x</P><LI>y</LI><SCRIPT>z</SCRIPT>", "\nx\n- y\n"},
        // Everything lies in removed elements: the stripper alone on the raw page,
        // so the navigation text is back and the script's is not.
        WebPageCase{"BlankRewriteFallsBackToTheStripper", "<nav>Home | About</nav><script>track()</script>",
                 "Home | About"},
        WebPageCase{"EmptyPage", "", ""}),
    [](const auto& info) { return info.param.name; });

TEST(StripHtmlTags, CharacterRules) {
  // Script content in capitals is dropped like lower-case; the text after it stays.
  EXPECT_EQ(strip_html_tags("a<SCRIPT type=x>var y = 1 > 0;</Script>b"), "ab");
  EXPECT_EQ(strip_html_tags("<style>p { color: red }</style>text"), "text");
  // No "<": unchanged apart from dropped ">" and the entities.
  EXPECT_EQ(strip_html_tags("1 > 0 &amp; 2 &gt; 1"), "1  0 & 2 > 1");
  // A "<" that never closes swallows the rest.
  EXPECT_EQ(strip_html_tags("keep <unclosed rest"), "keep ");
  // One entity pass: text written twice over ends as the bare tag text.
  EXPECT_EQ(strip_html_tags("&amp;lt;b&amp;gt;"), "<b>");
}

TEST(DecodeBasicEntities, InOrderOverTheWholeText) {
  EXPECT_EQ(decode_basic_entities("&amp;quot; &quot; &nbsp;&#39; &amp;"), "\" \"  ' &");
  EXPECT_EQ(decode_basic_entities("&lt;&gt;&unknown;"), "<>&unknown;");
}

TEST(HtmlToTextLimits, DeeplyNestedPageDoesNotExhaustTheStack) {
  std::string page;
  for (int i = 0; i < 200'000; ++i) page += "<span>";
  page += "deep";
  EXPECT_EQ(html_to_text(page), "deep\n");
}

}  // namespace
}  // namespace orvane::agent
