#pragma once
// Changes of one part of the configuration made by native components. Each
// runs as one transaction under the configuration operation lock: copy the
// live configuration, change the copy, write it with the guarded save, and
// only then swap it into the live configuration. A failure changes neither the file nor
// the live configuration. Blocking; never call from a thread that must not
// wait for the disk (see post_audio_device_auto_revert).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/app_config.h"
#include "config/sections/auth_state.h"
#include "config/store/live_config.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::core::runtime {
class BlockingPool;
}

namespace orvane::config {

// Applies `change` to a copy of the live configuration and commits it.
using ConfigChange = std::function<Result<void>(AppConfig& next, const AppConfig& previous)>;
Result<AppConfig> run_config_transaction(LiveConfig& live, std::string_view source, const ConfigChange& change);

Result<AppConfig> save_selected_audio_device(LiveConfig& live, std::string_view source, std::string device_id);
Result<AppConfig> save_mouse_trigger_config(LiveConfig& live, std::string_view source, bool enabled);
// Reverts to "system" only while the setting still names `device_name`;
// otherwise "audio_device_changed".
Result<AppConfig> save_auto_selected_device(LiveConfig& live, std::string_view source, std::string_view device_name);
Result<AppConfig> save_audio_device_auto_revert(LiveConfig& live, std::string_view source);
Result<AppConfig> save_logout_auth_state(LiveConfig& live, std::string_view source);
Result<AppConfig> save_stale_auth_cleanup(LiveConfig& live, std::string_view source);
Result<AppConfig> save_login_auth_state(LiveConfig& live, std::string_view source, AuthState auth);

// The agent's configuration tool: sets one field by dotted path and runs the
// checks of a normal save. Paths that hold credentials, endpoints, proxy or
// speech-service hosts, or the sign-in state are refused: a model that was
// talked into it must not be able to send the user's keys elsewhere.
Result<AppConfig> update_config_for_tool(LiveConfig& live, std::string_view source, std::string_view path,
                                         json::Value value);
// The refusal for a path, or nothing when the tool may set it.
std::optional<std::string> tool_config_path_refusal(std::string_view path);

// For the audio thread: runs save_audio_device_auto_revert on the blocking
// pool and hands the result to `done` there.
void post_audio_device_auto_revert(core::runtime::BlockingPool& pool, std::shared_ptr<LiveConfig> live,
                                   std::string source, std::function<void(Result<AppConfig>)> done = {});

}  // namespace orvane::config
