#pragma once
// What dictation and correction read from the user's core memory files: the
// text of "dictionary.md" (total_recall/learning/outgoing_text.h gives what of
// it may leave the device) and of "style.md". A file that cannot be loaded
// reads as empty. Blocking file work.
#include <string>

namespace orvane::memory {

// The content of "dictionary.md" as the user wrote it.
std::string dictionary_text();
// The body of "style.md".
std::string style_text();

}  // namespace orvane::memory
