#pragma once
// "dictionary.json" in the configuration directory: the list of dictionary
// entries that `save_user_dictionary` stores, pretty JSON with two-space indent.
#include <vector>

#include "config/dictionary/dictionary_entry.h"
#include "core/result.h"

namespace orvane::memory {

// Written atomically, so a failed save leaves the previous file whole.
Result<void> write_user_dictionary_file(const std::vector<config::DictionaryEntry>& entries);

}  // namespace orvane::memory
