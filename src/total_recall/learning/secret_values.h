#pragma once
// The shapes of the values the secret detector judges: what a document
// writes in place of a value, the words that describe a value, random keys,
// card numbers and mainland ID numbers. Pure.
#include <string_view>

namespace orvane::total_recall::learning::secret_values {

// "xxxxxx", "****", "changeme", "your_password", "${DB_PASSWORD}", "<token>":
// what a document shows where the value would be.
bool is_placeholder(std::string_view value);

// A word that tells of a value or types it ("required", "string", "true"), in any letter case.
bool is_descriptive_word(std::string_view value);

// What code assigns from rather than a value: "req.body.password",
// "z.string().min(8)", "getToken()".
bool is_code_reference(std::string_view value);

// A path: "/home/dev", "~/.ssh", "./bin", "C:\\Users".
bool is_path(std::string_view value);

// What names a thing rather than keeping a secret: words, camel humps,
// acronyms and numbers joined by "-", "_", ".", "/", ":", "@", "=" and the
// like, each part maybe with a digit or two ("Qwen2-7B", "RSA-2048", "macOS",
// "numpy==1.26.4", "10.0.0.8"), or a mail address. A lone number is no name.
bool reads_as_name(std::string_view value);

// A key as issuers mint them: 16 or more characters of the key alphabets,
// letters and digits among them.
bool looks_like_key(std::string_view value);

// A run of 28 or more letters and digits that changes between capitals,
// small letters and digits at nearly every step, over many symbols. Words
// joined into identifiers, hex digests and UUIDs do not.
bool looks_random(std::string_view run);

// Digits, maybe in groups of four (Amex and Diners in 4-6-5 and 4-6-4),
// of an issuer's range and length that pass the Luhn check.
bool is_card_number(std::string_view run);

// 17 digits and a check digit (ISO 7064 MOD 11-2, "X" for 10) after a
// region and a birth date.
bool is_mainland_id_number(std::string_view run);

}  // namespace orvane::total_recall::learning::secret_values
