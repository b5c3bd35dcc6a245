#include "total_recall/learning/outgoing_text.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "core/text.h"
#include "memory/dictation_memory.h"
#include "memory/parser/dictionary_text.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::total_recall::learning {

namespace outgoing_text_lines {

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace outgoing_text_lines

std::string outgoing_text(std::string_view text) { return masked_secret_values(text).text; }

std::string outgoing_dictionary(std::string_view dictionary_text) {
  return masked_secret_values_of_entries(dictionary_text).text;
}

std::string with_masked_lines_restored(std::string_view proposed, std::string_view stored) {
  using outgoing_text_lines::lines_of;
  const MaskedText masked = masked_secret_values(stored);
  if (masked.masked == 0) return std::string(proposed);
  const std::vector<std::string_view> as_stored = lines_of(stored);
  const std::vector<std::string_view> as_read = lines_of(masked.text);
  if (as_stored.size() != as_read.size()) return std::string(proposed);
  // Each masked line, trimmed, to the stored lines it stands for, in order.
  std::unordered_map<std::string_view, std::deque<std::string_view>> originals;
  for (std::size_t i = 0; i < as_stored.size(); ++i) {
    if (as_stored[i] != as_read[i]) originals[core::trim_white_space(as_read[i])].push_back(as_stored[i]);
  }
  std::string restored;
  const std::vector<std::string_view> lines = lines_of(proposed);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto found = originals.find(core::trim_white_space(lines[i]));
    if (found != originals.end() && !found->second.empty()) {
      restored += found->second.front();
      found->second.pop_front();
    } else {
      restored += lines[i];
    }
    if (i + 1 < lines.size()) restored += '\n';
  }
  return restored;
}

std::vector<std::string> outgoing_hotwords(std::string_view dictionary_text) {
  std::vector<std::string> words = memory::parse_dictionary_markdown(outgoing_dictionary(dictionary_text));
  std::erase_if(words, [](const std::string& word) { return word.find(kSecretMark) != std::string::npos; });
  return words;
}

std::string outgoing_dictionary_text() { return outgoing_dictionary(memory::dictionary_text()); }

std::vector<std::string> outgoing_dictionary_hotwords() { return outgoing_hotwords(memory::dictionary_text()); }

std::string outgoing_dictionary_prompt_lines() { return memory::format_dictionary_for_prompt(outgoing_dictionary_text()); }

}  // namespace orvane::total_recall::learning
