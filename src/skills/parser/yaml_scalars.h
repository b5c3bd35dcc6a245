#pragma once
// How a plain YAML scalar would be resolved by a reader: texts that would come
// back as null, a boolean or a number are written quoted by the skill writer.
#include <string_view>

namespace orvane::skills {

// Core-schema nulls, booleans, integers and floats, plus the YAML 1.1 forms
// (yes/no/on/off, 0-prefixed octals, underscores, sexagesimals) that older
// readers still resolve.
bool resolves_to_non_string(std::string_view plain);

// "~", "null", "Null", "NULL".
bool is_null_word(std::string_view plain);

}  // namespace orvane::skills
