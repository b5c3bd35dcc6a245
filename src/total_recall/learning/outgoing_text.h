#pragma once
// Text of the user's own files as it leaves the app's keeping: the
// dictionary and the knowledge notes handed to a language model (a prompt, a
// tool's answer) or to a speech service (hot words), and a tool's
// arguments, results and errors written to the log. Every such road reads
// through here, so that each masks a secret's value the same way
// (masked_secret_values); the files themselves are left as they are.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::total_recall::learning {

// `text` with every secret value in it replaced by the mark, the rest kept.
// Pure.
std::string outgoing_text(std::string_view text);

// A dictionary's text as it leaves: the same masking, each line read alone
// as the term it is, so that a term with a credential word in its name
// ("GitHub Token", "iCloud 密码") and the next line go as written. Pure.
std::string outgoing_dictionary(std::string_view dictionary_text);

// What a stored file is to masking: prose (a note) or entries (the
// dictionary, outgoing_dictionary); by its file name.
enum class StoredText { prose, entries };
StoredText stored_text_of(std::string_view file_name);

// outgoing_text (or outgoing_dictionary) with its marks numbered in order
// ("[已隐藏 1]", "[已隐藏 2]"), for a model that may write the text back. Pure.
std::string outgoing_numbered_text(std::string_view text, StoredText kind = StoredText::prose);

// The same of `shown`, a rendering of `stored` for a model: each mark
// carries the number of the stored value it hides.
std::string outgoing_numbered_text(std::string_view shown, std::string_view stored,
                                   StoredText kind = StoredText::prose);

// `proposed`, written by a model that read `stored` through
// outgoing_numbered_text (or outgoing_text): each numbered mark is the
// stored value again wherever its line went, each masked line copied back
// whole is the stored line. Fails, with what the model must do, for a mark
// `stored` has not. Pure.
Result<std::string> with_hidden_values_restored(std::string_view proposed, std::string_view stored,
                                                StoredText kind = StoredText::prose);

// The marks of the values masking hides in `stored` that `written` no
// longer holds: a write that drops one is refused, with
// dropped_values_refusal as its reason. Pure.
std::vector<std::string> dropped_hidden_values(std::string_view written, std::string_view stored,
                                               StoredText kind = StoredText::prose);
std::string dropped_values_refusal(const std::vector<std::string>& marks);

// `proposed`, which a model wrote after reading `stored` through
// outgoing_text, with each line that it copied as masked put back as
// `stored` has it: a model that hands back what it read must not write the
// mark over the user's value. Pure.
std::string with_masked_lines_restored(std::string_view proposed, std::string_view stored,
                                       StoredText kind = StoredText::prose);

// The speech hot words of a dictionary text (memory::parse_dictionary_markdown):
// a hot word that would carry a mark is left out. Pure.
std::vector<std::string> outgoing_hotwords(std::string_view dictionary_text);

// The user's "dictionary.md" (memory::dictionary_text) as it leaves: masked;
// its hot words; its "- entry" lines for a correction or assistant prompt.
// Blocking file work.
std::string outgoing_dictionary_text();
std::vector<std::string> outgoing_dictionary_hotwords();
std::string outgoing_dictionary_prompt_lines();

}  // namespace orvane::total_recall::learning
