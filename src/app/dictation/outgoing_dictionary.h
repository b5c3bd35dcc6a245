#pragma once
// The user's "dictionary.md" as it leaves the device: to the speech service
// as hot words and to the language models in their prompts. A line that
// holds a secret's value (a key or a password an earlier build learned, or
// one the user typed) is withheld; the file itself is left as it is.
// Blocking file work.
#include <string>
#include <vector>

namespace orvane::app {

std::string outgoing_dictionary_text();
// The hot words of the outgoing text (replacements give their right side), without duplicates.
std::vector<std::string> outgoing_dictionary_hotwords();
// The outgoing text as the "- entry" lines of a correction or assistant prompt.
std::string outgoing_dictionary_prompt_lines();

}  // namespace orvane::app
