/*
 * Builds the style and dictionary sections from two files in the memory folder. The load functions
 * read a file and pass its text to the render functions, which work on text alone. Either step can
 * give nothing, so a file that cannot be read and one without usable content look the same to the
 * caller.
 */
#include "agent/assistant_prompt/memory_sections.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "agent/assistant_prompt/fixed_sections.h"
#include "core/text.h"
#include "memory/parser/dictionary_text.h"
#include "memory/storage/file_text.h"
#include "total_recall/learning/outgoing_text.h"

namespace orvane::agent {

std::optional<std::string> render_style_section(std::string_view style_text) {
  const std::string_view style = core::trim_white_space(style_text);
  if (style.empty()) return std::nullopt;
  return std::string(kAssistantStyleHeader) + std::string(style);
}

std::optional<std::string> load_style_section(const std::filesystem::path& config_dir) {
  auto text = memory::read_text_file(config_dir / "memory" / "style.md");
  if (!text) return std::nullopt;
  return render_style_section(*text);
}

std::optional<std::string> render_dictionary_section(std::string_view dictionary_text) {
  std::vector<std::string> terms;
  std::vector<std::pair<std::string, std::string>> rules;
  // The whole text is masked before it is split, so duplicates are compared in masked form and two
  // entries that mask to the same text give one line.
  const std::string outgoing = total_recall::learning::outgoing_dictionary(dictionary_text);
  for (const std::string_view entry : memory::dictionary_entry_texts(outgoing)) {
    if (entry.empty()) continue;
    if (auto rule = memory::split_dictionary_replacement(entry)) {
      // A rule is a duplicate only if both sides match: a → b and a → c are both kept. The linear
      // search keeps the order of first appearance.
      if (std::ranges::find(rules, *rule) == rules.end()) rules.push_back(std::move(*rule));
    } else if (std::ranges::find(terms, entry) == terms.end()) {
      terms.emplace_back(entry);
    }
  }
  if (terms.empty() && rules.empty()) return std::nullopt;
  std::string section(kAssistantDictionaryHeader);
  if (!terms.empty()) section += "\n\n## 专有名词 / 固定写法";
  for (const std::string& term : terms) section += "\n- " + term;
  if (!rules.empty()) section += "\n\n## 替换规则";
  for (const auto& [left, right] : rules) section += "\n- " + left + " → " + right;
  return section;
}

std::optional<std::string> load_dictionary_section(const std::filesystem::path& config_dir) {
  auto text = memory::read_text_file(config_dir / "memory" / "dictionary.md");
  if (!text) return std::nullopt;
  return render_dictionary_section(*text);
}

}  // namespace orvane::agent
