#pragma once
// The tests every text learning would write passes first. Pure; linear in
// the text.
//
// The dictionary's terms, claims, reasons and contents must neither name a
// credential nor hold one (`contains_sensitive_text`). A note's new content
// and an episode summary are written with their values masked
// (`masked_secret_values`): "按 token 计费" or "忘记密码的找回流程" stays as
// written, "密碼：Tw2024!x" becomes "密碼：[已隐藏]". The fields a candidates
// file keeps must hold no credential's value (`holds_secret_value`).
#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::total_recall::learning {

// The dictionary's rule (credential_words.h), and a value below beside it.
bool contains_sensitive_text(std::string_view text);

// True for: a token or key in an issuer's format (secret_issuers.h); a value
// after a label of a password, PIN, token, secret, key or code, or later in
// its clause, in prose, in an assignment or in a table (secret_labels.h); a
// password handed to a command (secret_commands.h); a link's password, a
// bot's key in its path, a secret or signature query parameter
// (secret_links.h); Wi-Fi joining text, a login and its password, an XML
// password element, a session cookie, a seed phrase (secret_shapes.h); a
// person's card, ID (however its digits are grouped), social security,
// passport, travel permit or bank account number (secret_numbers.h); a long
// random-looking string outside links and published material (keys a
// clause calls public among it). Also when any of these appears inside base64 of text,
// or in an issuer's format once the lines are joined (a key broken over two
// lines).
bool holds_secret_value(std::string_view text);

// Whether one line of `text` or more holds a secret's value: the tests read
// the whole text at once, without joining its lines (one pass for a
// dictionary of thousands of lines that holds none).
bool some_line_holds_secret_value(std::string_view text);

// What stands in a text learning writes where a value was.
inline constexpr std::string_view kSecretMark = "[已隐藏]";

// `text` with every secret value in it replaced by the mark, the words
// around it kept as written; `masked` counts the marks put in. Read after
// NFKC normalisation: after a word that names a credential (the words
// above, their English forms, PIN, code, passphrase, key…), in the rest of
// its sentence and on the next line, each token that is neither an ordinary
// word nor a shape of work text (a hash, a colour, a version, a date, a
// quantity with its unit, an identifier assigned an identifier); numbers
// that pass a check digit (ID and card numbers, however grouped) and keys
// in an issuer's format wherever they stand.
struct MaskedText {
  std::string text;
  std::size_t masked = 0;
};
MaskedText masked_secret_values(std::string_view text);

// The same for a list of entries, a dictionary's terms one a line: a
// credential word in a term's name ("GitHub Token", "iCloud 密码") masks
// nothing unless a value of the line's own follows it or stands beside it,
// and only a line that ends with a label (":", "如下") reaches the next.
MaskedText masked_secret_values_of_entries(std::string_view text);

// Whether a masked text holds no letter or digit beside its marks.
bool holds_nothing_but_marks(std::string_view masked);

}  // namespace orvane::total_recall::learning
