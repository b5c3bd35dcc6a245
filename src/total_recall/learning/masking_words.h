#pragma once
// The words the masking rule reads: the words that name a credential (and
// the neighbours that make them name something else), the small words
// between a label and its value, error-code labels and units. Pure.
#include <string_view>

namespace orvane::total_recall::learning::masking_words {

// How a credential word stands in its text: only named; a label a value
// follows ("is", 是, 为); a label that takes any words as the value (":",
// "=", 改成, 重置成); one that hands the value over to what comes next
// ("如下", "发你", "below"); the last word of its line; or one a token
// follows with only a blank between ("提取码 pw76").
enum class Label { none, soft, strong, hand_over, line_end, beside };

// How the Han text right after a credential word makes it stand
// ("是…", "号码是…", "改成…", "如下").
Label cjk_label_at(std::string_view rest);

// Han text that is nothing but such a label's words ("如下", "是", "了").
bool is_cjk_label_only(std::string_view cjk);

// "below", "follows", "here": the value comes next.
bool is_latin_hand_over_word(std::string_view lower);

// Whether the Han text after a credential word makes it the first half of
// another noun ("密码门锁", "token 用量"), where 重置成 or 改为 is a label.
bool names_another_thing_in_cjk(std::string_view rest);

// The end of Han text that a number after it measures or results from: "上限", "返回".
bool ends_with_cjk_measure_label(std::string_view cjk);

// A Latin word (one part of an identifier, in lower case) that names a
// credential: "password", "token", "key", "pin", "code", "passphrase"…
bool is_latin_credential_word(std::string_view lower);

// A longer such word ending a variable's name written as one word ("PGPASSWORD").
bool ends_with_long_credential_word(std::string_view compact);

// The length in bytes of a word naming a credential that starts `cjk` at its
// first byte ("密码", "验证码", "口令"…), or 0.
std::size_t cjk_credential_word_at(std::string_view cjk);

// What makes a credential word the first half of another noun or a
// measure ("密码门锁", "token 用量", "token refresh"): a Latin word in
// lower case or the start of a run of Han.
bool is_latin_usage_word(std::string_view lower);
bool starts_with_cjk_usage_word(std::string_view cjk);

// A word before "code" or "key" that names another thing: "error code", "primary key".
bool is_latin_qualifier(std::string_view lower);

// A word between a label and its value: "is", "now", "to", "the", an
// authorization's scheme ("Bearer")…
bool is_connector_word(std::string_view lower);

// The end of a label that an error code follows: "错误码", "error", "status", "HTTP".
bool is_latin_error_label(std::string_view lower);
bool ends_with_cjk_error_label(std::string_view cjk);

// What a number after it names: "line 42", "PR 1234", "订单号 …", "第 3".
bool is_latin_reference_label(std::string_view lower);
bool ends_with_cjk_reference_label(std::string_view cjk);

// Units a number is a quantity of, after a blank or none: "ms", "tokens", "个", "位".
bool is_latin_unit(std::string_view lower);
bool starts_with_cjk_unit(std::string_view cjk);

}  // namespace orvane::total_recall::learning::masking_words
