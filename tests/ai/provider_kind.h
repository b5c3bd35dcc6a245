#pragma once
// Naming a provider kind in a table of test cases: the entry an id corrects
// through.
#include <string_view>

#include "ai/provider_kinds.h"

namespace orvane::ai {

using Kind = const LanguageModelProvider*;

inline Kind kind_of(std::string_view id) { return parse_corrector_provider(id).value_or(nullptr); }

}  // namespace orvane::ai
