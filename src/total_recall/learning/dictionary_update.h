#pragma once
// How learning adds rules to a dictionary the user may have shaped by hand:
// every line stays as written, and the new rules go into today's date
// section, before the rules that were already dated today. Pure.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "total_recall/learning/dictionary_rules.h"

namespace orvane::total_recall::learning {

// `text` without the lines that learning wrote (their match form is among
// `learned`, learned_dictionary_match_forms) and that hold a secret's value:
// an earlier build may have learned one, and it goes at the next learning
// write (the backup keeps it). Every other line is the user's and stays,
// whatever heading it is under: the dictionary page adds under today's date too.
std::string without_learned_secrets(std::string_view text, const std::unordered_set<std::string>& learned);

// `text` with `added` (in order) in the "# `today`" section: the first such
// heading, else a new section before the first older date heading or
// "# 未记录时间", else at the end. A blank `text` gives the rendered layout.
std::string insert_learned_rules(std::string_view text, const std::vector<DictionaryRule>& added,
                                 std::string_view today);

}  // namespace orvane::total_recall::learning
