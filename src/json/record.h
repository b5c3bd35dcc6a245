#pragma once
// Records described once by a field table; the table drives reading (object
// and positional form, from text, a parsed Value or a buffered object) and
// writing (pretty, compact, Value).
//
//   struct Usage { std::uint32_t prompt_tokens = 0; std::optional<double> credits; };
//   enum class Mode { push, hold };
//   struct Entry {
//     std::string id;                                   // required
//     std::string status;                               // "success" when missing
//     std::optional<std::string> note;                  // absent or null: none
//     std::optional<Usage> usage;
//     std::vector<std::string> tags;
//     Mode mode = Mode::push;
//   };
//
//   template <> struct json::RecordTraits<Usage> {
//     static constexpr std::string_view name = "Usage";
//     static constexpr auto fields = std::tuple{
//         field("prompt_tokens", &Usage::prompt_tokens),
//         field("credits", &Usage::credits, omit_when_absent)};
//   };
//   template <> struct json::EnumTraits<Mode> {
//     static constexpr std::pair<Mode, std::string_view> variants[] = {
//         {Mode::push, "push"}, {Mode::hold, "hold"}};
//   };
//   template <> struct json::RecordTraits<Entry> {
//     static constexpr std::string_view name = "Entry";
//     static constexpr auto fields = std::tuple{
//         field("id", &Entry::id),                          // required (not optional)
//         field("status", &Entry::status, defaulted("success")),
//         field("note", &Entry::note, omit_when_absent),    // optional: member is std::optional
//         field("usage", &Entry::usage),                    // none is written as null
//         field("tags", &Entry::tags, defaulted, omit_when_empty),
//         field("mode", &Entry::mode, defaulted(Mode::push))};
//   };
//
//   Result<Entry> e = json::read_text<Entry>(text);   // or read_value<Entry>(value)
//   std::string file = json::write_pretty(*e);         // write_compact, write_value
//
// A record with rules beyond its table specialises Codec<T> (codec.h) and
// calls read_record<T>(source) / write_record(sink, value) around its own steps.
// A record family compiles its codecs once: record_codec.h.
//
// Table entries and their options: record_table.h.
//
// Plain enums: EnumTraits<E>::variants as above (read by name or {"name": null});
// an optional debug_names array gives the names log lines use (debug_text.h).
// Internally tagged enums: a std::variant of records, tag member "type"
// unless the traits name another `tag_key`:
//   using Block = std::variant<TextBlock, ImageBlock>;
//   template <> struct json::TaggedTraits<Block> {
//     static constexpr std::string_view name = "Block";
//     static constexpr std::string_view tags[] = {"text", "image"};
//   };
//
// Free JSON values are json::Value (value.h), read with parse() and written
// with the same write_* calls; debug_text.h gives the debug forms of logs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "json/codec.h"
#include "json/internal/text_source.h"
#include "json/read_write.h"
#include "json/record_codec.h"
#include "json/record_table.h"
#include "json/type_script.h"

namespace orvane::json {

namespace detail {

// The name read failures give the record: `message_name` where the traits
// declare one (the body of a tagged variant, "variant ContentBlock::Text"),
// else `name`, which also names its TypeScript interface.
template <class T>
constexpr std::string_view message_name() {
  if constexpr (requires { RecordTraits<T>::message_name; }) {
    return RecordTraits<T>::message_name;
  } else {
    return RecordTraits<T>::name;
  }
}

template <class T>
const std::string& struct_expecting() {
  static const std::string text = "struct " + std::string(message_name<T>());
  return text;
}

template <class T>
const std::string& positional_expecting() {
  constexpr std::size_t n = positional_count<T>;
  static const std::string text =
      struct_expecting<T>() + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
  return text;
}

template <class P>
constexpr bool has_default = std::is_same_v<P, Defaulted> || requires(P p) {
  p.value;
};

template <class M, class P>
void apply_default(M& member, const P& presence) {
  if constexpr (std::is_same_v<P, Defaulted>) {
    member = M{};
  } else if constexpr (std::is_invocable_v<decltype(presence.value)>) {
    member = presence.value();
  } else {
    member = M(presence.value);
  }
}

// Settles a field whose key never came (object form).
template <class S, class F>
void settle_absent(S& source, const F& field, typename F::Member& member) {
  using P = typename F::Presence;
  if constexpr (has_default<P>) {
    apply_default(member, field.presence);
  } else if constexpr (std::is_same_v<P, Automatic> && is_optional<typename F::Member>::value) {
    member = std::nullopt;
  } else {
    source.fail("missing field `" + std::string(field.key) + "`");
  }
}

template <class S, class T>
void read_object_form(S& source, T& out);

template <class T>
void read_flattened(UnclaimedEntries& unclaimed, T& out) {
  for_each_entry<T>([&](const auto& entry) {
    using E = std::remove_cvref_t<decltype(entry)>;
    if constexpr (E::entry == EntryKind::flatten) {
      using G = typename E::Member;
      const auto& keys = field_keys<G>;
      auto group = unclaimed.take(std::span<const std::string_view>(keys.data(), keys.size()));
      read_object_form(*group, out.*entry.member);
    }
  });
  for_each_entry<T>([&](const auto& entry) {
    using E = std::remove_cvref_t<decltype(entry)>;
    if constexpr (E::entry == EntryKind::extra) {
      auto rest = unclaimed.take_rest();
      out.*entry.member = Codec<typename E::Member>::read(*rest);
    }
  });
}

template <class M>
constexpr bool reads_over_anything = is_optional<M>::value || std::is_same_v<M, std::string>;

template <class S, class T, std::size_t I>
void read_entry(S& source, T& out) {
  const auto& entry = std::get<I>(fields_of<T>);
  if constexpr (is_entry<decltype(entry)>(EntryKind::field)) {
    using M = typename std::remove_cvref_t<decltype(entry)>::Member;
    // A member keeps its own initialiser until read, so only optionals and
    // strings (which start over whatever they held) are read in place.
    if constexpr (reads_over_anything<M>) {
      Codec<M>::read_into(source, out.*entry.member);
    } else {
      out.*entry.member = Codec<M>::read(source);
    }
  }
}

// Per table entry: its key (fields only) and the reader of its member.
template <class S, class T>
struct EntryReader {
  std::string_view key;
  bool is_field = false;
  void (*read)(S&, T&) = nullptr;
};

template <class S, class T>
constexpr auto entry_readers = [] {
  std::array<EntryReader<S, T>, total_entries<T>> readers{};
  for_each_indexed<T>([&](auto index, const auto& entry) {
    if constexpr (is_entry<decltype(entry)>(EntryKind::field)) {
      readers[index] = {entry.key, true, &read_entry<S, T, decltype(index)::value>};
    }
  });
  return readers;
}();

// The entry whose key is `key`, or the entry count. Keys mostly come in
// table order, so the search starts at the entry after the last one met.
template <class S, class T>
std::size_t find_field(std::string_view key, std::size_t start) {
  constexpr auto& readers = entry_readers<S, T>;
  // The expected key handed back by next_field_key needs no comparing.
  if (start < readers.size() && readers[start].is_field && key.data() == readers[start].key.data()) return start;
  for (std::size_t i = start; i < readers.size(); ++i) {
    if (readers[i].is_field && same_short_text(readers[i].key, key)) return i;
  }
  for (std::size_t i = 0; i < start; ++i) {
    if (readers[i].is_field && same_short_text(readers[i].key, key)) return i;
  }
  return readers.size();
}

template <class S, class T>
void read_object_form(S& source, T& out) {
  constexpr std::size_t n = total_entries<T>;
  std::array<bool, n> seen{};
  std::optional<UnclaimedEntries> unclaimed;
  if constexpr (collects_unclaimed<T>) unclaimed.emplace();
  source.begin_object();
  std::string_view key;
  std::size_t expected = 0;
  while (source.next_field_key(key, expected < n ? entry_readers<S, T>[expected].key : std::string_view())) {
    const std::size_t index = find_field<S, T>(key, expected);
    if (index < n) {
      if (seen[index]) source.duplicate_field(key);
      seen[index] = true;
      entry_readers<S, T>[index].read(source, out);
      expected = index + 1;
      continue;
    }
    if constexpr (collects_unclaimed<T>) {
      source.stash(std::string(key), *unclaimed);
    } else {
      source.skip_value();
    }
  }
  for_each_indexed<T>([&](auto index, const auto& entry) {
    if constexpr (is_entry<decltype(entry)>(EntryKind::field)) {
      if (!seen[index]) settle_absent(source, entry, out.*entry.member);
    }
  });
  if constexpr (collects_unclaimed<T>) read_flattened(*unclaimed, out);
}

template <class S, class T>
void read_positional_form(S& source, T& out) {
  source.begin_array();
  bool ended = false;
  std::size_t position = 0;
  for_each_entry<T>([&](const auto& entry) {
    using E = std::remove_cvref_t<decltype(entry)>;
    if constexpr (E::entry == EntryKind::field || E::entry == EntryKind::reserved) {
      if (!ended && source.next_element()) {
        if constexpr (E::entry == EntryKind::field) {
          out.*entry.member = Codec<typename E::Member>::read(source);
        } else {
          source.skip_value();
        }
      } else {
        ended = true;
        if constexpr (E::entry == EntryKind::field) {
          if constexpr (has_default<typename E::Presence>) {
            apply_default(out.*entry.member, entry.presence);
          } else {
            source.fail("invalid length " + std::to_string(position) + ", expected " + positional_expecting<T>());
          }
        }
      }
      ++position;
    }
  });
  if (!ended) source.end_record_array(positional_count<T>);
}

template <class M>
bool should_write(Write write, const M& member) {
  switch (write) {
    case Write::always:
      return true;
    case Write::never:
      return false;
    case Write::omit_when_absent:
      if constexpr (is_optional<M>::value) return member.has_value();
      return true;
    case Write::omit_when_empty:
      if constexpr (requires { member.empty(); }) return !member.empty();
      return true;
  }
  return true;
}

template <class T>
void write_fields(Sink& sink, const T& value) {
  for_each_entry<T>([&](const auto& entry) {
    using E = std::remove_cvref_t<decltype(entry)>;
    if constexpr (E::entry == EntryKind::field) {
      const auto& member = value.*entry.member;
      if (!should_write(entry.write, member)) return;
      sink.plain_key(entry.key);
      Codec<typename E::Member>::write(sink, member);
    } else if constexpr (E::entry == EntryKind::flatten) {
      if (entry.write != Write::never) write_fields(sink, value.*entry.member);
    } else if constexpr (E::entry == EntryKind::extra) {
      if (entry.write == Write::never) return;
      for (const auto& [key, item] : value.*entry.member) {
        sink.key(key);
        Codec<typename E::Member::mapped_type>::write(sink, item);
      }
    }
  });
}

}  // namespace detail

// The table-driven reading and writing of a record. A record with rules of
// its own specialises Codec<T> and calls these around its extra steps.
// `out` is freshly value-initialised.
template <class T, class S>
requires Record<T>
void read_record_into(S& source, T& out) {
  switch (source.peek()) {
    case Kind::object:
      detail::read_object_form(source, out);
      return;
    case Kind::array:
      if constexpr (!detail::collects_unclaimed<T>) {
        detail::read_positional_form(source, out);
        return;
      }
      break;
    default:
      break;
  }
  source.invalid_type(detail::struct_expecting<T>());
}

template <class T, class S>
requires Record<T> T read_record(S& source) {
  T out{};
  read_record_into(source, out);
  return out;
}

template <class T>
requires Record<T>
void write_record(Sink& sink, const T& value) {
  sink.begin_object();
  detail::write_fields(sink, value);
  sink.end_object();
}

template <class T>
T RecordCodec<T>::read(Source& source) {
  return read_record<T>(source);
}

template <class T>
T RecordCodec<T>::read(TextSource& source) {
  return read_record<T>(source);
}

template <class T>
void RecordCodec<T>::read_into(Source& source, T& out) {
  read_record_into(source, out);
}

template <class T>
void RecordCodec<T>::read_into(TextSource& source, T& out) {
  read_record_into(source, out);
}

template <class T>
void RecordCodec<T>::write(Sink& sink, const T& value) {
  write_record(sink, value);
}

namespace detail {
// A field the other side may leave out: anything but a required field or a
// plain member without a default.
template <class F>
constexpr bool may_be_absent() {
  using P = typename F::Presence;
  if constexpr (std::is_same_v<P, Required>) return false;
  if constexpr (std::is_same_v<P, Automatic>) return is_optional<typename F::Member>::value;
  return true;
}

template <class T>
std::string record_interface_body(TypeScriptDeclarations& declarations, std::string& extends) {
  std::string body;
  for_each_entry<T>([&](const auto& entry) {
    using E = std::remove_cvref_t<decltype(entry)>;
    if constexpr (E::entry == EntryKind::field) {
      body += "  " + std::string(entry.key) + (may_be_absent<E>() ? "?: " : ": ") +
              typescript_type<typename E::Member>(declarations) + ";\n";
    } else if constexpr (E::entry == EntryKind::flatten) {
      extends += (extends.empty() ? " extends " : ", ") + typescript_type<typename E::Member>(declarations);
    } else if constexpr (E::entry == EntryKind::extra) {
      body += "  [key: string]: unknown;\n";
    }
  });
  return body;
}
}  // namespace detail

template <class T>
std::string RecordCodec<T>::typescript(TypeScriptDeclarations& declarations) {
  const std::string name(RecordTraits<T>::name);
  declarations.declare<T>(name, [&] {
    std::string extends;
    std::string body = detail::record_interface_body<T>(declarations, extends);
    // An empty interface would take any value at all.
    if (body.empty() && extends.empty()) return "export type " + name + " = Record<string, never>;\n";
    return "export interface " + name + extends + " {\n" + body + "}\n";
  });
  return name;
}

// Records without a codec declared by their family compile theirs where used.
template <class T>
requires Record<T>
struct Codec<T> : RecordCodec<T> {};

template <class E>
requires NamedEnum<E>
struct Codec<E> {
  static constexpr auto names = [] {
    constexpr auto& variants = EnumTraits<E>::variants;
    std::array<std::string_view, std::size(variants)> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = variants[i].second;
    return out;
  }();
  template <class S>
  static E read(S& source) {
    return EnumTraits<E>::variants[source.read_variant(std::span<const std::string_view>(names))].first;
  }
  static void write(Sink& sink, E value) {
    for (const auto& [variant, name] : EnumTraits<E>::variants) {
      if (variant == value) return sink.string(name);
    }
    sink.null();
  }
  static std::string typescript(TypeScriptDeclarations&) {
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : " | ") + typescript_string(name);
    return out;
  }
};

namespace detail {
template <class V>
constexpr std::string_view tag_key() {
  if constexpr (requires { TaggedTraits<V>::tag_key; }) {
    return TaggedTraits<V>::tag_key;
  } else {
    return "type";
  }
}

template <class V, std::size_t... I>
V read_tagged_variant(std::size_t index, Source& fields, std::index_sequence<I...>) {
  std::optional<V> out;
  (
      [&] {
        if (index == I) out.emplace(std::in_place_index<I>, Codec<std::variant_alternative_t<I, V>>::read(fields));
      }(),
      ...);
  return std::move(*out);
}
}  // namespace detail

// A union of the alternatives, each with its tag.
template <class V>
std::string TaggedCodec<V>::typescript(TypeScriptDeclarations& declarations) {
  std::string out;
  const std::string key(detail::tag_key<V>());
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((out += std::string(I == 0 ? "" : " | ") + "({ " + key + ": " + typescript_string(TaggedTraits<V>::tags[I]) + " } & " +
             typescript_type<std::variant_alternative_t<I, V>>(declarations) + ")"),
     ...);
  }(std::make_index_sequence<std::variant_size_v<V>>{});
  return out;
}

template <class V>
V TaggedCodec<V>::read(Source& source) {
  static const std::string expecting = "internally tagged enum " + std::string(TaggedTraits<V>::name);
  TaggedBody body =
      source.read_tagged(detail::tag_key<V>(), std::span<const std::string_view>(TaggedTraits<V>::tags), expecting);
  return detail::read_tagged_variant<V>(body.variant, *body.fields, std::make_index_sequence<std::variant_size_v<V>>{});
}

template <class V>
void TaggedCodec<V>::write(Sink& sink, const V& value) {
  std::visit(
      [&](const auto& alternative) {
        sink.begin_object();
        sink.plain_key(detail::tag_key<V>());
        sink.string(TaggedTraits<V>::tags[value.index()]);
        detail::write_fields(sink, alternative);
        sink.end_object();
      },
      value);
}

// Tagged enums without a codec declared by their family compile theirs where used.
template <class V>
requires TaggedEnum<V>
struct Codec<V> : TaggedCodec<V> {};

}  // namespace orvane::json
