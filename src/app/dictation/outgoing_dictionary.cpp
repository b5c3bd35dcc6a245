/*
 * Filters the dictionary text and builds both the hot words and the prompt lines from the filtered
 * result, so a line withheld from one is withheld from the other.
 */
#include "app/dictation/outgoing_dictionary.h"

#include "memory/dictation_memory.h"
#include "memory/parser/dictionary_text.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::app {

std::string outgoing_dictionary_text() { return total_recall::learning::without_secret_lines(memory::dictionary_text()); }

std::vector<std::string> outgoing_dictionary_hotwords() {
  return memory::parse_dictionary_markdown(outgoing_dictionary_text());
}

std::string outgoing_dictionary_prompt_lines() { return memory::format_dictionary_for_prompt(outgoing_dictionary_text()); }

}  // namespace orvane::app
