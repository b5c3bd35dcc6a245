#pragma once
// How each C++ type is read and written. Records, enums and tagged enums get
// their codecs from their traits (record.h); a type with special rules may
// specialise Codec<T> itself:
//   template <> struct Codec<MyType> {
//     static MyType read(Source& source);
//     static void write(Sink& sink, const MyType& value);
//   };
// The codecs here read from any source type S: from the text reader itself
// (whose calls then inline) as well as through the Source interface. A codec
// of its own that takes Source& serves both.
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/indirect.h"
#include "json/sink.h"
#include "json/source.h"

namespace orvane::json {

template <class T>
struct Codec;

namespace detail {
// Reads into `out`, which must be freshly value-initialised: in place where
// the codec can (records, optionals, strings), saving a move of what was read.
template <class T, class S>
void read_in_place(S& source, T& out) {
  if constexpr (requires { Codec<T>::read_into(source, out); }) {
    Codec<T>::read_into(source, out);
  } else {
    out = Codec<T>::read(source);
  }
}
}  // namespace detail

template <>
struct Codec<std::string> {
  template <class S>
  static std::string read(S& source) {
    return source.read_string("a string");
  }
  // `out` may hold anything beforehand; it keeps its buffer where that has room.
  template <class S>
  static void read_into(S& source, std::string& out) {
    source.read_string_into(out, "a string");
  }
  static void write(Sink& sink, const std::string& value) { sink.string(value); }
};

template <>
struct Codec<bool> {
  template <class S>
  static bool read(S& source) {
    return source.read_bool("a boolean");
  }
  static void write(Sink& sink, bool value) { sink.boolean(value); }
};

namespace detail {
template <class I>
constexpr std::string_view integer_name() {
  constexpr bool is_signed = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1:
      return is_signed ? "i8" : "u8";
    case 2:
      return is_signed ? "i16" : "u16";
    case 4:
      return is_signed ? "i32" : "u32";
    default:
      return is_signed ? "i64" : "u64";
  }
}
}  // namespace detail

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct Codec<I> {
  template <class S>
  static I read(S& source) {
    constexpr std::string_view name = detail::integer_name<I>();
    const Number n = source.read_number(name);
    if (n.type == Number::Type::f64) {
      source.fail("invalid type: " + describe_number(n) + ", expected " + std::string(name));
    }
    const bool fits = n.type == Number::Type::u64
                          ? n.u <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())
                          : std::is_signed_v<I> && n.i >= static_cast<std::int64_t>(std::numeric_limits<I>::min());
    if (!fits) source.fail("invalid value: " + describe_integer(n) + ", expected " + std::string(name));
    return n.type == Number::Type::u64 ? static_cast<I>(n.u) : static_cast<I>(n.i);
  }
  static void write(Sink& sink, I value) {
    if constexpr (std::is_signed_v<I>) {
      sink.signed_number(value);
    } else {
      sink.unsigned_number(value);
    }
  }
};

namespace detail {
inline double number_as_double(const Number& n) {
  switch (n.type) {
    case Number::Type::u64:
      return static_cast<double>(n.u);
    case Number::Type::i64:
      return static_cast<double>(n.i);
    case Number::Type::f64:
      return n.f;
  }
  return n.f;
}
}  // namespace detail

template <>
struct Codec<double> {
  template <class S>
  static double read(S& source) {
    return detail::number_as_double(source.read_number("f64"));
  }
  static void write(Sink& sink, double value) { sink.double_number(value); }
};

template <>
struct Codec<float> {
  template <class S>
  static float read(S& source) {
    return static_cast<float>(detail::number_as_double(source.read_number("f32")));
  }
  static void write(Sink& sink, float value) { sink.float_number(value); }
};

template <>
struct Codec<Value> {
  template <class S>
  static Value read(S& source) {
    return source.read_value();
  }
  static void write(Sink& sink, const Value& value) { sink.value(value); }
};

// Optional: null (or, in a record, an absent key) is none.
template <class T>
struct Codec<std::optional<T>> {
  template <class S>
  static std::optional<T> read(S& source) {
    if (source.take_null()) return std::nullopt;
    return Codec<T>::read(source);
  }
  // `out` may hold anything beforehand.
  template <class S>
  static void read_into(S& source, std::optional<T>& out) {
    if (source.take_null()) {
      out.reset();
      return;
    }
    detail::read_in_place(source, out.emplace());
  }
  static void write(Sink& sink, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(sink, *value);
    } else {
      sink.null();
    }
  }
};

// A member kept behind core::Indirect reads and writes as its value.
template <class T>
struct Codec<core::Indirect<T>> {
  template <class S>
  static core::Indirect<T> read(S& source) {
    core::Indirect<T> out;
    detail::read_in_place(source, *out);
    return out;
  }
  static void write(Sink& sink, const core::Indirect<T>& value) { Codec<T>::write(sink, *value); }
};

namespace detail {
// The length of the last list of T read, whatever it was read from.
template <class T>
inline constinit std::atomic<std::size_t> last_list_size{0};
}  // namespace detail

template <class T>
struct Codec<std::vector<T>> {
  template <class S>
  static std::vector<T> read(S& source) {
    if (source.peek() != Kind::array) source.invalid_type("a sequence");
    // Room for as many elements as the last list of this type read held (a
    // file's list is read again at about its old size), so that records are
    // not moved while the list grows; a list much shorter than that gives
    // the room back.
    auto& last_size = detail::last_list_size<T>;
    std::vector<T> out;
    out.reserve(last_size.load(std::memory_order_relaxed));
    source.begin_array();
    while (source.next_element()) {
      detail::read_in_place(source, out.emplace_back());
    }
    last_size.store(out.size(), std::memory_order_relaxed);
    if (out.capacity() > 2 * out.size() + 16) out.shrink_to_fit();
    return out;
  }
  static void write(Sink& sink, const std::vector<T>& value) {
    sink.begin_array();
    for (const auto& item : value) Codec<T>::write(sink, item);
    sink.end_array();
  }
};

// Map from text to T; a key given twice keeps its last value.
template <class T>
struct Codec<std::map<std::string, T>> {
  template <class S>
  static std::map<std::string, T> read(S& source) {
    if (source.peek() != Kind::object) source.invalid_type("a map");
    std::map<std::string, T> out;
    source.begin_object();
    std::string_view key;
    while (source.next_key(key)) {
      std::string owned(key);  // before the value is read, which ends the key's view
      out.insert_or_assign(std::move(owned), Codec<T>::read(source));
    }
    return out;
  }
  static void write(Sink& sink, const std::map<std::string, T>& value) {
    sink.begin_object();
    for (const auto& [key, item] : value) {
      sink.key(key);
      Codec<T>::write(sink, item);
    }
    sink.end_object();
  }
};

}  // namespace orvane::json
