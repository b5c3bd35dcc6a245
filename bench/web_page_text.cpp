// A web page of 2 MB turned into the text the model reads (html_to_text):
// an article of headings, paragraphs with entities, lists, tables, links,
// and the scripts, styles and navigation a real page carries.
#include <benchmark/benchmark.h>

#include <string>

#include "agent/web/html_to_text.h"

namespace orvane::bench::web_page_text {

std::string two_megabyte_page() {
  std::string page = "<!DOCTYPE html><html><head><title>Report</title><style>body{margin:0}</style></head><body>";
  page += "<header><nav><a href=\"/\">Home</a> | <a href=\"/about\">About</a></nav></header><main>";
  for (int section = 0; page.size() < 2'000'000; ++section) {
    page += "<section><h2 id=\"s" + std::to_string(section) + "\">Section " + std::to_string(section) + "</h2>";
    page += "<p class=\"lead\">Prices rose by 3&nbsp;% in Q1 &amp; Q2; the board&#39;s view is &quot;steady&quot;. "
            "<a href=\"https://example.com/a?b=c&amp;d=e\">More</a> <b>bold</b> <i>italic</i> text.</p>";
    page += "<ul><li>first point</li><li>second point with <code>code</code></li><li>third</li></ul>";
    page += "<table><tr><th>Item</th><th>Value</th></tr><tr><td>alpha</td><td>1.5</td></tr>"
            "<tr><td>beta</td><td>2.25</td></tr></table>";
    page += "<script>window.dataLayer = window.dataLayer || []; dataLayer.push({'s': " + std::to_string(section) +
            "});</script>";
    page += "<aside>Related: <a href=\"/x\">x</a></aside><div><br>中文段落，包含一些文字。</div></section>";
  }
  page += "</main><footer>(c) 2026</footer></body></html>";
  return page;
}

void BM_HtmlToTextTwoMegabytePage(benchmark::State& state) {
  const std::string page = two_megabyte_page();
  for (auto _ : state) benchmark::DoNotOptimize(orvane::agent::html_to_text(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_HtmlToTextTwoMegabytePage)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::web_page_text
