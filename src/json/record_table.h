#pragma once
// The field table that describes a record once; record.h derives its readers
// and writers from it.
//
// Table entries, in declaration order (which is also the positional order and
// the write order):
//   field(key, &T::member, [presence], [write policy])
//     presence: none given = required, or optional for a std::optional member
//               (absent key or null gives none; the positional form still
//               needs the element); `required`; `defaulted` (value-initialised)
//               or `defaulted(v)` / `defaulted([] { return make(); })`: a
//               missing key and a missing trailing element both give it.
//               On a std::optional member, `defaulted` is "default: absent".
//     write:    none given = always (none written as null; same as
//               write_null_when_absent), omit_when_absent, omit_when_empty,
//               never_write.
//   flatten(&T::group, [never_write]): a record whose keys sit in this
//     object; it is fed from the entries the own fields did not claim.
//   extra_keys(&T::map): a std::map<std::string, X> taking every entry left.
//   reserved(): a position of the positional form that is read and dropped.
// A record with flatten or extra_keys has no positional form.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace orvane::json {

template <class T>
struct RecordTraits;
template <class E>
struct EnumTraits;
template <class V>
struct TaggedTraits;

// The JSON name of a plain enum's value; EnumTraits<E> is complete where it is called.
template <class E>
constexpr std::string_view enum_name(E value) {
  for (const auto& [variant, name] : EnumTraits<E>::variants) {
    if (variant == value) return name;
  }
  return {};
}

enum class Write : std::uint8_t { always, omit_when_absent, omit_when_empty, never };
inline constexpr Write write_always = Write::always;
inline constexpr Write write_null_when_absent = Write::always;
inline constexpr Write omit_when_absent = Write::omit_when_absent;
inline constexpr Write omit_when_empty = Write::omit_when_empty;
inline constexpr Write never_write = Write::never;

struct Required {};
inline constexpr Required required{};
// The presence a field gets when none is given.
struct Automatic {};
template <class V>
struct DefaultTo {
  V value;
};
struct Defaulted {
  template <class V>
  constexpr DefaultTo<V> operator()(V value) const {
    return {value};
  }
};
inline constexpr Defaulted defaulted{};

namespace detail {
enum class EntryKind : std::uint8_t { field, flatten, extra, reserved };

constexpr Automatic pick_presence() { return {}; }
template <class First, class... Rest>
constexpr auto pick_presence(const First& first, const Rest&... rest) {
  if constexpr (std::is_same_v<First, Write>) {
    return pick_presence(rest...);
  } else {
    return first;
  }
}

template <class... Options>
constexpr Write pick_write(const Options&... options) {
  Write write = Write::always;
  (
      [&] {
        if constexpr (std::is_same_v<Options, Write>) write = options;
      }(),
      ...);
  return write;
}

// Field keys are written as they stand, unescaped.
constexpr bool is_plain_key(std::string_view key) {
  for (const char c : key) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
  }
  return true;
}
// Not constexpr: a table naming a key that would need escaping fails to compile.
inline void key_needs_escaping() {}

template <class M>
struct is_optional : std::false_type {};
template <class U>
struct is_optional<std::optional<U>> : std::true_type {};
}  // namespace detail

template <class T, class M, class P>
struct Field {
  static constexpr auto entry = detail::EntryKind::field;
  using Member = M;
  using Presence = P;
  std::string_view key;
  M T::*member;
  P presence;
  Write write;
};

// A member fed from the entries the record's own fields did not claim: a
// flattened group or the catch-all map.
template <detail::EntryKind Kind, class T, class M>
struct UnclaimedMember {
  static constexpr auto entry = Kind;
  using Member = M;
  M T::*member;
  Write write;
};

struct Reserved {
  static constexpr auto entry = detail::EntryKind::reserved;
};

template <class T, class M, class... Options>
constexpr auto field(std::string_view key, M T::*member, Options... options) {
  static_assert((0 + ... + !std::is_same_v<Options, Write>) <= 1, "a field takes at most one presence");
  static_assert((0 + ... + std::is_same_v<Options, Write>) <= 1, "a field takes at most one write policy");
  using P = decltype(detail::pick_presence(options...));
  if (!detail::is_plain_key(key)) detail::key_needs_escaping();
  return Field<T, M, P>{key, member, detail::pick_presence(options...), detail::pick_write(options...)};
}

template <class T, class M, class... Options>
constexpr auto flatten(M T::*member, Options... options) {
  static_assert((std::is_same_v<Options, Write> && ...), "a flattened group takes only a write policy");
  return UnclaimedMember<detail::EntryKind::flatten, T, M>{member, detail::pick_write(options...)};
}

template <class T, class M, class... Options>
constexpr auto extra_keys(M T::*member, Options... options) {
  static_assert((std::is_same_v<Options, Write> && ...), "the catch-all map takes only a write policy");
  return UnclaimedMember<detail::EntryKind::extra, T, M>{member, detail::pick_write(options...)};
}

constexpr Reserved reserved() { return {}; }

template <class T>
concept Record = requires {
  RecordTraits<T>::fields;
};
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumTraits<E>::variants;
};
template <class V>
concept TaggedEnum = requires {
  TaggedTraits<V>::tags;
};

namespace detail {

template <class T>
constexpr const auto& fields_of = RecordTraits<T>::fields;

template <class T, class F>
constexpr void for_each_entry(F&& visit) {
  std::apply([&](const auto&... entry) { (visit(entry), ...); }, fields_of<T>);
}

template <class T>
constexpr std::size_t total_entries = std::tuple_size_v<std::remove_cvref_t<decltype(fields_of<T>)>>;

template <class T, class F>
constexpr void for_each_indexed(F&& visit) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (visit(std::integral_constant<std::size_t, I>{}, std::get<I>(fields_of<T>)), ...);
  }
  (std::make_index_sequence<total_entries<T>>{});
}

template <class E>
constexpr bool is_entry(EntryKind kind) {
  return std::remove_cvref_t<E>::entry == kind;
}

template <class T>
constexpr std::size_t entry_count(EntryKind kind) {
  std::size_t count = 0;
  for_each_entry<T>([&](const auto& entry) {
    if (is_entry<decltype(entry)>(kind)) ++count;
  });
  return count;
}

template <class T>
constexpr std::size_t positional_count = entry_count<T>(EntryKind::field) + entry_count<T>(EntryKind::reserved);
template <class T>
constexpr bool collects_unclaimed = entry_count<T>(EntryKind::flatten) + entry_count<T>(EntryKind::extra) > 0;

// Keys of a record's own fields, for handing it its flattened entries.
template <class T>
constexpr auto field_keys = [] {
  std::array<std::string_view, entry_count<T>(EntryKind::field)> keys{};
  std::size_t i = 0;
  for_each_entry<T>([&](const auto& entry) {
    if constexpr (is_entry<decltype(entry)>(EntryKind::field)) keys[i++] = entry.key;
  });
  return keys;
}();

}  // namespace detail

}  // namespace orvane::json
