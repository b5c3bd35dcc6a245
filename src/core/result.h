#pragma once
// Operations return Result<T>: the value, or the message text that a command
// hands back to the front end. Typed errors (e.g. AsrUserError) use
// std::expected<T, E> directly where a caller must branch on the kind.
#include <expected>
#include <string>
#include <utility>

namespace orvane {

template <class T>
using Result = std::expected<T, std::string>;

// Shorthand for the failing side: `return fail("text");`
inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace orvane
