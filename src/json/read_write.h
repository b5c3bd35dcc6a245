#pragma once
// Entry points: read any codec type (record, list, map, enum, Value, scalar)
// from JSON text or from a parsed Value, and write it as pretty text, compact
// text or a Value tree. Nothing here throws; failures come back as the message.
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/result.h"
#include "json/codec.h"
#include "json/internal/text_source.h"

namespace orvane::json {

namespace detail {
// Text is read through the text reader itself, so that the codecs' calls on
// it inline; a parsed Value through the Source interface.
using TextReadFn = void (*)(TextSource&, void*);
using ReadFn = void (*)(Source&, void*);
using WriteFn = void (*)(Sink&, const void*);
Result<void> read_text(std::string_view text, TextReadFn read, void* out);
Result<void> read_tree(const Value& value, ReadFn read, void* out);
// `last_size`: the length of the previous text written of this type and form,
// to size the output once (files are mostly rewritten at about the same size).
std::string write_text(bool pretty, WriteFn write, const void* in, std::atomic<std::size_t>& last_size);
Value write_tree(WriteFn write, const void* in);

template <class T, class S>
void read_into(S& source, void* out) {
  static_cast<std::optional<T>*>(out)->emplace(Codec<T>::read(source));
}
template <class T>
void write_from(Sink& sink, const void* in) {
  Codec<T>::write(sink, *static_cast<const T*>(in));
}
template <class T>
Result<T> unwrap(Result<void> status, std::optional<T>& out) {
  if (!status) return std::unexpected(std::move(status.error()));
  return std::move(*out);
}
}  // namespace detail

// Text holding exactly one JSON value (whitespace around it allowed). Messages
// end with " at line L column C".
template <class T>
Result<T> read_text(std::string_view text) {
  std::optional<T> out;
  return detail::unwrap(detail::read_text(text, &detail::read_into<T, TextSource>, &out), out);
}

// Text read by `read` (called with the text reader, a Source) where no codec
// describes the reading, e.g. to note where each element lies; failures come
// back as with read_text, and after `read` only whitespace may follow.
template <class Read>
Result<void> read_text_with(std::string_view text, Read&& read) {
  using Reader = std::remove_reference_t<Read>;
  return detail::read_text(
      text, [](TextSource& source, void* reader) { (*static_cast<Reader*>(reader))(source); }, &read);
}

// An already parsed value: members are met in ascending key order, a key is
// never repeated, and messages carry no position. The value is left untouched.
template <class T>
Result<T> read_value(const Value& value) {
  std::optional<T> out;
  return detail::unwrap(detail::read_tree(value, &detail::read_into<T, Source>, &out), out);
}

// Well-formed UTF-8 (vectorised), for files that must be text before they are parsed.
bool is_valid_utf8(std::string_view text);

// Parses text into a free Value (last repeated key wins).
inline Result<Value> parse(std::string_view text) { return read_text<Value>(text); }

// Two-space indentation, ": " after keys, {} and [] when empty, no final newline.
template <class T>
std::string write_pretty(const T& value) {
  static constinit std::atomic<std::size_t> last_size{0};
  return detail::write_text(true, &detail::write_from<T>, &value, last_size);
}

// No whitespace at all.
template <class T>
std::string write_compact(const T& value) {
  static constinit std::atomic<std::size_t> last_size{0};
  return detail::write_text(false, &detail::write_from<T>, &value, last_size);
}

// The same keys as the text forms, held in a Value (so sorted by key).
template <class T>
Value write_value(const T& value) {
  return detail::write_tree(&detail::write_from<T>, &value);
}

}  // namespace orvane::json
