#pragma once
// How learning adds rules to a dictionary the user may have shaped by hand:
// every line stays as written, and the new rules go into today's date
// section, before the rules that were already dated today. Pure.
#include <string>
#include <string_view>
#include <vector>

#include "total_recall/learning/dictionary_rules.h"

namespace orvane::total_recall::learning {

// `text` without the lines of its dated sections that hold a secret's value.
// Learning writes every rule into a dated section, so such a line may be one
// an earlier build learned; it goes at the next learning write (the backup
// keeps it). Lines above the first date heading and under any other heading
// are the user's and stay.
std::string without_learned_secrets(std::string_view text);

// `text` with `added` (in order) in the "# `today`" section: the first such
// heading, else a new section before the first older date heading or
// "# 未记录时间", else at the end. A blank `text` gives the rendered layout.
std::string insert_learned_rules(std::string_view text, const std::vector<DictionaryRule>& added,
                                 std::string_view today);

}  // namespace orvane::total_recall::learning
