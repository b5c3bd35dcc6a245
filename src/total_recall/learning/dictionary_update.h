#pragma once
// How learning adds rules to a dictionary the user may have shaped by hand:
// every line stays as written, but for a line in a dated section (where
// learning writes) that holds a secret's value, and the new rules go into
// today's date section, before the rules that were already dated today. Pure.
#include <string>
#include <string_view>
#include <vector>

#include "total_recall/learning/dictionary_rules.h"

namespace orvane::total_recall::learning {

// `text` with `added` (in order) in the "# `today`" section: the first such
// heading, else a new section before the first older date heading or
// "# 未记录时间", else at the end. A blank `text` gives the rendered layout.
std::string insert_learned_rules(std::string_view text, const std::vector<DictionaryRule>& added,
                                 std::string_view today);

}  // namespace orvane::total_recall::learning
