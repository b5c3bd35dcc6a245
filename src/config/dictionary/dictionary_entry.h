#pragma once
// One entry of the user dictionary (dictionary.json): a term alone is a
// standard spelling; with a replacement, `term` is a known mis-recognition of
// `replacement`.
#include <optional>
#include <string>

namespace orvane::config {

struct DictionaryEntry {
  std::string id;
  std::string term;
  std::optional<std::string> replacement;
  std::optional<std::string> note;

  bool operator==(const DictionaryEntry&) const = default;
};

}  // namespace orvane::config
