#pragma once
// One command call as its body sees it: the caller, the application handle,
// the injected managed states and the decoding of payload arguments, each
// failure worded as the front end expects it:
//   invalid args `deviceId` for command `set_audio_device`: command set_audio_device missing required key deviceId
#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "core/result.h"
#include "core/runtime/cancellation_token.h"
#include "json/read_write.h"
#include "platform/command_dispatcher.h"
#include "state/app_state.h"

namespace orvane::app::ipc {

class CommandCall {
 public:
  // `reads_payload` false: the command takes no arguments and never looks at the payload.
  // `cancel`: cancelled when the calling page reloads or closes.
  CommandCall(AppHandle& app, platform::CommandRequest request, bool reads_payload,
              core::runtime::CancellationToken cancel = {})
      : app_(&app), request_(std::move(request)), cancel_(std::move(cancel)) {
    if (!reads_payload) {
      request_.args = nlohmann::json::object();
      request_.raw_body.reset();
    }
  }

  AppHandle& app() const { return *app_; }
  // A body that waits races its work against this (until_cancelled).
  const core::runtime::CancellationToken& cancel() const { return cancel_; }
  const std::string& command() const { return request_.command; }
  const std::string& window_label() const { return request_.window_label; }
  const std::optional<std::string>& raw_body() const { return request_.raw_body; }
  const std::vector<std::pair<std::string, std::string>>& headers() const { return request_.headers; }

  // An injected managed state (`key` is "state" or "pending"), refused before setup managed it.
  template <class T>
  Result<std::shared_ptr<T>> managed(Managed<T> ManagedStates::*slot, std::string_view key) const {
    if (auto value = (app_->states.*slot).get()) return value;
    return not_managed(key);
  }

  // The injected AppState (key "state").
  Result<std::shared_ptr<state::AppState>> app_state() const { return managed(&ManagedStates::state, "state"); }
  // The recording session's state, injected beside AppState (key "state").
  Result<std::shared_ptr<recording::RecordingState>> recording_state() const {
    return managed(&ManagedStates::recording_state, "state");
  }

  template <class T>
  Result<T> arg(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return fail(value.error());
    if (!*value) return invalid(key, fmt::format("command {} missing required key {}", request_.command, key));
    return read<T>(key, **value);
  }

  // A missing key and null both leave the argument absent.
  template <class T>
  Result<std::optional<T>> optional_arg(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return fail(value.error());
    if (!*value || (*value)->is_null()) return std::optional<T>();
    auto read_value = read<T>(key, **value);
    if (!read_value) return fail(read_value.error());
    return std::optional<T>(std::move(*read_value));
  }

 private:
  std::unexpected<std::string> not_managed(std::string_view key) const {
    return fail(fmt::format("state not managed for field `{}` on command `{}`. You must call `.manage()` before "
                            "using this command",
                            key, request_.command));
  }

  // The key's value, nothing when it is missing, or the bytes-payload error.
  Result<const nlohmann::json*> lookup(std::string_view key) const {
    if (request_.raw_body) {
      return invalid(key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                      request_.command, key));
    }
    auto it = request_.args.find(key);
    return it == request_.args.end() ? nullptr : &*it;
  }

  template <class T>
  Result<T> read(std::string_view key, const nlohmann::json& value) const {
    auto decoded = ::orvane::json::read_value<T>(value);  // qualified: test files alias `json` in this namespace
    if (!decoded) return invalid(key, decoded.error());
    return decoded;
  }

  std::unexpected<std::string> invalid(std::string_view key, const std::string& reason) const {
    return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, request_.command, reason));
  }

  AppHandle* app_;
  platform::CommandRequest request_;
  core::runtime::CancellationToken cancel_;
};

}  // namespace orvane::app::ipc
