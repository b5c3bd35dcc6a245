#pragma once
// The user dictionary of older versions, "dictionary.json" in the configuration
// directory, becomes lines of the core file "dictionary.md" at start-up and is
// then kept as "dictionary.json.bak".
#include <string>

#include "config/dictionary/dictionary_entry.h"
#include "core/result.h"

namespace orvane::memory {

// "term", " → replacement" when there is one, "（note）" when there is one.
std::string dictionary_entry_line(const config::DictionaryEntry& entry);

// Writes "dictionary.md" from "dictionary.json" when only the JSON exists:
// true when it was written, false when there was nothing to do.
Result<bool> migrate_legacy_dictionary();

// Appends the entries of "dictionary.json" that "dictionary.md" lacks to it:
// the number of lines added. The list commands still write the JSON file, so
// what the user saved there reaches the dictionary the speech and correction use.
Result<std::size_t> merge_legacy_dictionary();

// The start-up dictionary step: migrate, or merge and keep the JSON file as
// "dictionary.json.bak"; logs every outcome and never fails.
void run_setup_dictionary_migration();

}  // namespace orvane::memory
