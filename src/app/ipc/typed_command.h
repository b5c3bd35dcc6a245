#pragma once
// A command's types come from its body's signature: the argument record it
// takes and the answer it gives. The command table registers the body, the
// dispatcher decodes the record before the body runs, and the front end's
// boundary (native.generated.ts) is written from the same two types, so a
// page cannot call a command with arguments its body does not read.
//
//   struct DeviceArgs {
//     std::string device_id;
//     static constexpr auto fields() { return std::tuple{arg_field("deviceId", &DeviceArgs::device_id)}; }
//   };
//   Task<void> set_audio_device(CommandCall call, DeviceArgs args);         // async, answers null
//   Result<bool> is_autostart(CommandCall& call);                           // sync (main thread)
//   ... command<set_audio_device>("set_audio_device") in the table.
//
// Names from orvane::json are written in full here and in the command headers:
// test files alias `json` to nlohmann's inside this namespace.
// Argument records hold plain fields: a std::optional member may be left out
// (or sent as null), any other is required. Answers: void is null; a value is
// written from its type's codec; Answer<T> is JSON the body wrote itself in
// T's shape (a record's text in key order, a hand-built object, bytes).
#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/ipc/command_call.h"
#include "boundary/shapes.h"
#include "json/record.h"
#include "json/type_script.h"
#include "platform/command_output.h"

namespace orvane::app::ipc {

template <class R>
using Task = boost::asio::awaitable<Result<R>>;

// JSON in the shape of T that the body produced already.
template <class T>
class Answer {
 public:
  Answer(platform::CommandOutput output) : output_(std::move(output)) {}  // NOLINT(google-explicit-constructor)
  Answer(::orvane::json::Value value) : output_(std::move(value)) {}                // NOLINT(google-explicit-constructor)
  platform::CommandOutput&& output() && { return std::move(output_); }

 private:
  platform::CommandOutput output_;
};

// The TypeScript of JSON built by hand, described where it is built.
template <boundary::Shape (*Describe)()>
struct Shaped {
  static std::string typescript(::orvane::json::TypeScriptDeclarations& declarations) { return Describe()(declarations); }
};

// Bytes, which the page gets as an array of numbers 0 to 255.
struct Bytes {
  static std::string typescript(::orvane::json::TypeScriptDeclarations&) { return "Array<number>"; }
};
inline Answer<Bytes> bytes_answer(std::string bytes) { return platform::CommandOutput::bytes(std::move(bytes)); }

// An entry of an argument record's table: its camelCase key and member.
template <class T, class M>
constexpr auto arg_field(std::string_view key, M T::*member) {
  return ::orvane::json::field(key, member);
}

// The argument of a command that takes the raw bytes of its call (upload
// chunks); the body reads them and the call's headers from the CommandCall.
struct RawBody {};

using Describe = std::string (*)(::orvane::json::TypeScriptDeclarations&);

namespace typed {

template <class T>
struct is_answer : std::false_type {};
template <class T>
struct is_answer<Answer<T>> : std::true_type {
  using Shape = T;
};

template <class T>
struct is_std_optional : std::false_type {};
template <class T>
struct is_std_optional<std::optional<T>> : std::true_type {
  using Inner = T;
};

// A type's TypeScript: its own static `typescript` member, else its codec's.
template <class T>
std::string typescript_of(::orvane::json::TypeScriptDeclarations& declarations) {
  if constexpr (requires { T::typescript(declarations); }) {
    return T::typescript(declarations);
  } else {
    return ::orvane::json::typescript_type<T>(declarations);
  }
}

template <class R>
std::string result_typescript(::orvane::json::TypeScriptDeclarations& declarations) {
  if constexpr (std::is_void_v<R>) {
    return "null";
  } else if constexpr (is_answer<R>::value) {
    return typescript_of<typename is_answer<R>::Shape>(declarations);
  } else {
    static_assert(!std::is_same_v<R, ::orvane::json::Value>, "a command answers a type, or Answer<T> for JSON it wrote itself");
    return typescript_of<R>(declarations);
  }
}

// "{ deviceId: string; source?: string | null; }", "Record<string, never>" without arguments.
template <class Args>
std::string args_typescript(::orvane::json::TypeScriptDeclarations& declarations) {
  if constexpr (std::is_void_v<Args>) {
    return "Record<string, never>";
  } else if constexpr (std::is_same_v<Args, RawBody>) {
    return "RawBody";
  } else {
    std::string out = "{";
    std::apply(
        [&](const auto&... field) {
          auto member = [&](const auto& entry) {
            using M = typename std::remove_cvref_t<decltype(entry)>::Member;
            out += " " + std::string(entry.key) + (is_std_optional<M>::value ? "?: " : ": ");
            if constexpr (is_std_optional<M>::value) {
              // Absent and null both leave it out; `unknown` takes null in already.
              const std::string inner = typescript_of<typename is_std_optional<M>::Inner>(declarations);
              out += inner == "unknown" ? inner + ";" : inner + " | null;";
            } else {
              out += typescript_of<M>(declarations) + ";";
            }
          };
          (member(field), ...);
        },
        Args::fields());
    return out + " }";
  }
}

// A member type may read itself from the argument (a configuration read
// leniently, as config.json is); every other is read by its codec. Failures
// name the key the way the dispatcher's own do.
template <class M>
Result<M> read_member(const CommandCall& call, std::string_view key, const ::orvane::json::Value& value) {
  Result<M> read = [&] {
    if constexpr (requires { M::read_argument(value); }) {
      return M::read_argument(value);
    } else {
      return ::orvane::json::read_value<M>(value);
    }
  }();
  if (!read) return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, call.command(), read.error()));
  return read;
}

template <class Args>
Result<Args> decode_args(const CommandCall& call) {
  Args args{};
  std::optional<std::string> error;
  auto decode = [&](const auto& entry) {
    using M = typename std::remove_cvref_t<decltype(entry)>::Member;
    if (error) return;
    if constexpr (is_std_optional<M>::value) {
      auto present = call.optional_arg<::orvane::json::Value>(entry.key);
      if (!present) {
        error = std::move(present.error());
        return;
      }
      if (!*present) return;
      auto read = read_member<typename is_std_optional<M>::Inner>(call, entry.key, **present);
      if (read) args.*entry.member = std::move(*read);
      else error = std::move(read.error());
    } else {
      auto value = call.arg<::orvane::json::Value>(entry.key);
      if (!value) {
        error = std::move(value.error());
        return;
      }
      auto read = read_member<M>(call, entry.key, *value);
      if (read) args.*entry.member = std::move(*read);
      else error = std::move(read.error());
    }
  };
  std::apply([&](const auto&... field) { (decode(field), ...); }, Args::fields());
  if (error) return fail(std::move(*error));
  return args;
}

template <class R>
Result<platform::CommandOutput> answer_of(Result<R>&& result) {
  if (!result) return fail(std::move(result.error()));
  if constexpr (std::is_void_v<R>) {
    return platform::CommandOutput(::orvane::json::Value(nullptr));
  } else if constexpr (is_answer<R>::value) {
    return std::move(*result).output();
  } else {
    return platform::CommandOutput(::orvane::json::write_value(*result));
  }
}

// What a body's signature says: its kind, argument record and answer.
template <class F>
struct Signature;
template <class R>
struct Signature<Result<R> (*)(CommandCall&)> {
  static constexpr bool sync = true;
  using Args = void;
  using Answered = R;
};
template <class R, class A>
struct Signature<Result<R> (*)(CommandCall&, const A&)> {
  static constexpr bool sync = true;
  using Args = A;
  using Answered = R;
};
template <class R>
struct Signature<Task<R> (*)(CommandCall)> {
  static constexpr bool sync = false;
  using Args = void;
  using Answered = R;
};
template <class R, class A>
struct Signature<Task<R> (*)(CommandCall, A)> {
  static constexpr bool sync = false;
  using Args = A;
  using Answered = R;
};

template <auto Body>
using SignatureOf = Signature<decltype(Body)>;

template <auto Body>
Result<platform::CommandOutput> run_sync(CommandCall& call) {
  using S = SignatureOf<Body>;
  if constexpr (std::is_void_v<typename S::Args>) {
    return answer_of(Body(call));
  } else {
    auto args = decode_args<typename S::Args>(call);
    if (!args) return fail(std::move(args.error()));
    return answer_of(Body(call, *args));
  }
}

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
template <auto Body>
platform::CommandTask run_async(CommandCall call) {
  using S = SignatureOf<Body>;
  if constexpr (std::is_void_v<typename S::Args> || std::is_same_v<typename S::Args, RawBody>) {
    if constexpr (std::is_void_v<typename S::Args>) {
      co_return answer_of(co_await Body(std::move(call)));
    } else {
      co_return answer_of(co_await Body(std::move(call), RawBody()));
    }
  } else {
    auto args = decode_args<typename S::Args>(call);
    if (!args) co_return fail(std::move(args.error()));
    co_return answer_of(co_await Body(std::move(call), std::move(*args)));
  }
}
#pragma GCC diagnostic pop

template <auto Body>
std::string describe_args(::orvane::json::TypeScriptDeclarations& declarations) {
  return args_typescript<typename SignatureOf<Body>::Args>(declarations);
}

template <auto Body>
std::string describe_result(::orvane::json::TypeScriptDeclarations& declarations) {
  return result_typescript<typename SignatureOf<Body>::Answered>(declarations);
}

}  // namespace typed

}  // namespace orvane::app::ipc
