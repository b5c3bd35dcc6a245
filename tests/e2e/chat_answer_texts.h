#pragma once
// The answers the chat's real-window tests and benchmarks have a model give:
// paragraphs with bold words, code and Chinese text; a rich long answer's
// blocks (a 1,500-line code block, 800 functions, a 300-row table, 40
// images); an ordinary answer's Markdown (a 60-line code block, a 10-row
// table, a list).
#include <fmt/format.h>

#include <string>

namespace orvane::test {

inline std::string paragraph(int number) {
  return fmt::format("Paragraph {} of the long answer has **bold words**, `code`, 以及一些中文文字。\n\n", number);
}

// The rich long answer's blocks, then paragraphs to fill it.
inline std::string rich_markdown() {
  std::string text = paragraph(1) + "```python\n";
  for (int line = 1; line <= 1500; ++line) text += fmt::format("value_{} = compute({}, scale=0.5)  # step {}\n", line, line, line);
  text += "```\n\n" + paragraph(2) + "```javascript\n";
  for (int function = 1; function <= 800; ++function) {
    text += fmt::format("function handler{}(event) {{ return event.value * {} + offset; }}\n", function, function);
  }
  text += "```\n\n" + paragraph(3) + "| Row | Name | Value | Share |\n|---:|---|---:|---:|\n";
  for (int row = 1; row <= 300; ++row) text += fmt::format("| {} | item {} | {} | {:.1f} % |\n", row, row, row * 37, row / 3.0);
  text += "\n";
  for (int image = 1; image <= 40; ++image) text += paragraph(3 + image) + fmt::format("![Figure {}](/logo.png)\n\n", image);
  return text;
}

// An ordinary answer's Markdown: a 60-line code block, a 10-row table and a list.
inline std::string ordinary_markdown() {
  std::string text = paragraph(1) + "```python\n";
  for (int line = 1; line <= 60; ++line) text += fmt::format("total_{} = total_{} + price * {}  # line {}\n", line, line - 1, line, line);
  text += "```\n\n| Item | Count | Price |\n|---|---:|---:|\n";
  for (int row = 1; row <= 10; ++row) text += fmt::format("| item {} | {} | {:.2f} |\n", row, row * 3, row * 1.25);
  text += "\n";
  for (int item = 1; item <= 8; ++item) text += fmt::format("- Point {} of the list, with *some* words.\n", item);
  return text + "\n";
}

}  // namespace orvane::test
