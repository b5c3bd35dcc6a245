#pragma once
// The shapes a token of work text takes that the masking rule keeps even
// after a word naming a credential, and the ordinary word. Tokens are in
// their compatibility form (NFKC). Pure.
#include <string_view>

namespace orvane::total_recall::learning::masking_shapes {

// Letters only, maybe joined by "-", "'", "_", ".", "/" or "$" (words,
// identifiers, file names and paths without a digit); an "!" may end it.
bool is_ordinary_word(std::string_view token);

// The same, in a word's own letter case ("sunshine", "Tiger-Lily", "NAS"):
// what a value right after a label may be and stay.
bool is_plain_word(std::string_view token);

// A colour, a version, a date or time, a quantity written with its unit or
// in thousands, a key algorithm's name, an ARN, a link that carries no
// secret.
bool is_named_work_shape(std::string_view token);

// A model's, a product's or a package's name ("gpt-4o", "o3-mini",
// "Qwen2.5-72B", "HBM3E", "Orvexa-42", "5C", "jose@1.13.0"): work text in a
// sentence or a dictionary, though a value after a label may look the same.
bool is_product_name(std::string_view token);

// A digest or commit hash, a UUID, a hexadecimal code or an error code's
// shape ("E1002", "ERR-4031"): kept in a text, but not as the value a label
// names.
bool is_random_work_shape(std::string_view token);

// One or two digits: a count, a standard's number ("Wi-Fi 6"), never a code.
bool is_small_number(std::string_view token);

// A bare number, maybe with thousands or decimal separators.
bool is_number(std::string_view token);

}  // namespace orvane::total_recall::learning::masking_shapes
