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

// Pages as they come from the web, where parsers part ways: what a removed
// element covers decides what text survives.
INSTANTIATE_TEST_SUITE_P(
    MalformedPages, HtmlToText,
    ::testing::Values(
        // Its end tag closes the removed element and whatever is left open in it.
        WebPageCase{"UnclosedBlockInsideRemovedElement", "<header><div>Logo</header><p>Article</p>", "\nArticle\n"},
        WebPageCase{"StrayEndTagInsideRemovedElement", "<aside>a</div>b</aside><p>c</p>", "\nc\n"},
        WebPageCase{"NestedRemovedElements", "<aside>a<aside>b</aside>c</aside><p>d</p>", "\nd\n"},
        WebPageCase{"UnclosedRemovedElementRunsToTheEnd", "<p>x</p><nav>menu", "\nx\n"},
        WebPageCase{"NestedFormTagIsNoElement", "<form>a<form>b</form>c</form><p>d</p>", "c\nd\n"},
        // Script content is text up to its own end tag, also when written self-closing.
        WebPageCase{"EndTagInsideScriptText", "<nav>m<script>s = \"</nav>\";</script></nav><p>x</p>", "\nx\n"},
        WebPageCase{"SelfClosingScriptRunsToItsEndTag", "<script src=a.js /><p>hidden</p></script><p>shown</p>",
                    "\nshown\n"},
        // svg closes itself when written so; an HTML element does not.
        WebPageCase{"SelfClosingSvgAndNav", "<p>a</p><svg/><p>b</p><nav/>menu</nav><p>c</p>", "\na\nb\nc\n"},
        WebPageCase{"CdataInsideSvg", "<svg><![CDATA[</svg><p>x]]></svg><p>y</p>", "\ny\n"},
        // Tags inside comments and title text are no tags.
        WebPageCase{"TagInsideComment", "<!-- <nav --><p>x</p>", "\nx\n"},
        WebPageCase{"TagInsideTitle", "<title>a<li>b</title>", "ab\n"}),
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
