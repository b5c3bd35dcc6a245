#pragma once
// What dictation and correction read from the user's core memory files: the
// hotword terms and the prompt lines of "dictionary.md" and the text of
// "style.md". A file that cannot be loaded reads as empty. Blocking file work.
#include <string>
#include <vector>

namespace orvane::memory {

// The speech hotwords of "dictionary.md" (replacements give their right side), without duplicates.
std::vector<std::string> dictionary_hotwords();
// "dictionary.md" as the "- entry" lines of a correction or assistant prompt.
std::string dictionary_prompt_lines();
// The content of "dictionary.md" as the user wrote it.
std::string dictionary_text();
// The body of "style.md".
std::string style_text();

}  // namespace orvane::memory
