#pragma once
// A text cut into the tokens the masking rule reads (words of Latin letters
// and digits, runs of Han, separators, sentence ends, blanks and line
// breaks), and a text written back with spans of it replaced by marks. Pure.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "total_recall/learning/masking_units.h"

namespace orvane::total_recall::learning::masking_tokens {

using Span = std::pair<std::size_t, std::size_t>;  // [first, last) units

enum class Kind { latin, cjk, separator, sentence_end, space, line_break };

struct Token {
  Kind kind = Kind::space;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text{};  // in compatibility form
};

// A word ends before the punctuation that ends a clause or a sentence; ":"
// and "," stay inside one between letters or digits ("arn:aws", "1,234").
std::vector<Token> tokens_of(const std::vector<masking_units::Unit>& units);

bool has_alphanumeric(std::string_view text);

// The text of `units` with `spans` (sorted) replaced by the mark; spans side
// by side, with only blanks or group separators between, are one mark.
// Adds the marks written to `count`.
std::string with_marks(const std::vector<masking_units::Unit>& units, const std::vector<Span>& spans,
                       std::size_t& count);

}  // namespace orvane::total_recall::learning::masking_tokens
