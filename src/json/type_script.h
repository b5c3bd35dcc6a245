#pragma once
// The TypeScript form of the JSON that a C++ type reads and writes, for the
// front end's generated boundary types. Records become interfaces named after
// their traits and declared once; every other type is written in place.
//
//   TypeScriptDeclarations declarations;
//   std::string type = typescript_type<config::AppConfig>(declarations);  // "AppConfig"
//   declarations.text();  // "export interface AppConfig { ... }" and what it names
//
// A record's interface comes from its field table, compiled with its codec
// (record.h); a type with a hand-written codec describes itself with a static
// `typescript(TypeScriptDeclarations&)` member, or is `unknown`.
#include <concepts>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/indirect.h"
#include "json/codec.h"
#include "json/value.h"

namespace orvane::json {

class TypeScriptDeclarations {
 public:
  // Declares `name` once for the type `T`: `write` gives the declaration's text
  // and is called only the first time (after the name is taken, so a record may
  // name itself). A second type asking for a taken name is not declared (the
  // first would silently stand for both) but listed in `name_clashes()`.
  template <class T, class Write>
  void declare(std::string_view name, Write&& write) {
    const auto [taken, added] = names_.emplace(std::string(name), &declared_type<T>);
    if (!added) {
      if (taken->second != &declared_type<T>) name_clashes_.insert(taken->first);
      return;
    }
    const std::size_t slot = texts_.size();
    texts_.emplace_back();
    std::string text = std::forward<Write>(write)();
    texts_[slot] = std::move(text);
  }

  // Every declaration, in the order they were first asked for.
  std::string text() const;

  // The names two different types asked for, sorted.
  const std::set<std::string, std::less<>>& name_clashes() const { return name_clashes_; }

 private:
  // One address per type, telling the types that ask for a name apart.
  template <class T>
  static constexpr char declared_type = 0;

  std::map<std::string, const char*, std::less<>> names_;
  std::set<std::string, std::less<>> name_clashes_;
  std::vector<std::string> texts_;
};

// A TypeScript string literal of `text`.
std::string typescript_string(std::string_view text);

template <class T>
std::string typescript_type(TypeScriptDeclarations& declarations);

namespace detail {
template <class T>
struct TypeScriptOf {
  static std::string type(TypeScriptDeclarations& declarations) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
      return "string";
    } else if constexpr (std::is_same_v<T, bool>) {
      return "boolean";
    } else if constexpr (std::is_arithmetic_v<T>) {
      return "number";
    } else if constexpr (std::is_same_v<T, Value> || std::is_same_v<T, std::nullptr_t>) {
      return std::is_same_v<T, Value> ? "unknown" : "null";
    } else if constexpr (requires { Codec<T>::typescript(declarations); }) {
      return Codec<T>::typescript(declarations);
    } else {
      return "unknown";
    }
  }
};
template <class T>
struct TypeScriptOf<std::optional<T>> {
  // `unknown` already takes null in.
  static std::string type(TypeScriptDeclarations& declarations) {
    std::string inner = typescript_type<T>(declarations);
    return inner == "unknown" ? inner : inner + " | null";
  }
};
template <class T>
struct TypeScriptOf<core::Indirect<T>> {
  static std::string type(TypeScriptDeclarations& declarations) { return typescript_type<T>(declarations); }
};
template <class T>
struct TypeScriptOf<std::vector<T>> {
  static std::string type(TypeScriptDeclarations& declarations) {
    return "Array<" + typescript_type<T>(declarations) + ">";
  }
};
template <class T>
struct TypeScriptOf<std::map<std::string, T>> {
  static std::string type(TypeScriptDeclarations& declarations) {
    return "Record<string, " + typescript_type<T>(declarations) + ">";
  }
};
}  // namespace detail

template <class T>
std::string typescript_type(TypeScriptDeclarations& declarations) {
  return detail::TypeScriptOf<std::remove_cvref_t<T>>::type(declarations);
}

}  // namespace orvane::json
