#pragma once
// Reading dictionary.json from the configuration directory.
#include <vector>

#include "config/dictionary/dictionary_entry.h"
#include "core/result.h"

namespace orvane::config {

// The entries in file order. A missing or blank file is an empty dictionary;
// an unreadable or unparsable one is an error text.
Result<std::vector<DictionaryEntry>> load_user_dictionary();

}  // namespace orvane::config
