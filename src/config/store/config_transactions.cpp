/*
 * Commits partial configuration changes by copying the live value, editing the copy, writing it
 * through the guard and swapping it in, with one lock held throughout. The save functions and the
 * tool's update all go through run_config_transaction and differ only in the lambda they pass; an
 * error from that lambda ends the transaction before anything is written. The tool's update adds
 * two barriers: a refusal by path before the lock is taken, and a comparison of protected values
 * once the edited tree has been read back.
 */
#include "config/store/config_transactions.h"

#include <array>
#include <map>
#include <mutex>

#include "config/app_config_reader.h"
#include "config/config_utilities.h"
#include "config/config_writer.h"
#include "config/store/config_file_state.h"
#include "config/store/config_guard.h"
#include "config/store/config_operation_lock.h"
#include "config/store/config_validation.h"
#include "core/text.h"
#include "core/runtime/blocking_pool.h"
#include "log/log.h"

namespace orvane::config {

namespace {

// Keys whose values the agent's tool may never set, wherever they stand.
bool is_protected_key(std::string_view key) {
  static constexpr std::array<std::string_view, 11> kKeys{
      "api_key",  "access_token", "token_plan_api_key", "agent_plan_api_key", "coding_plan_api_key", "app_id",
      "endpoint", "base_url",     "proxy_url",          "no_proxy",           "ark_plan"};
  // Folding the key means "API_KEY" is caught too, so entries in the table must be in lower case.
  const std::string lower = core::ascii_lower(key);
  return std::ranges::find(kKeys, lower) != kKeys.end();
}

// Sections the tool may not touch at all: the sign-in state and every proxy setting.
bool is_protected_section(std::string_view path) {
  // Compares whole paths only. Something deeper such as "network.mode" is caught because both
  // callers test each parent path on the way down.
  return path == "auth" || path == "network" || path == "ai.codex_network";
}

// Every protected value of a configuration tree by path, so that a change
// made through a parent object (a whole provider slot, say) is caught too.
void collect_protected(const json::Value& value, const std::string& path, std::map<std::string, json::Value>& out) {
  // A section is recorded as one value, so adding, removing or editing anything inside it shows up
  // as a difference at this single path.
  if (is_protected_section(path)) {
    out[path] = value;
    return;
  }
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      const std::string member_path = path.empty() ? key : path + "." + key;
      if (is_protected_key(key)) out[member_path] = member;
      else collect_protected(member, member_path, out);
    }
  } else if (value.is_array()) {
    // The index becomes a path segment, as in "list.0.api_key". Removing element 0 of two
    // therefore moves the second one's protected values to other paths and counts as a change.
    for (std::size_t i = 0; i < value.size(); ++i) collect_protected(value[i], path + "." + std::to_string(i), out);
  }
}

std::string protected_refusal(std::string_view path) {
  return "Refusing to change '" + std::string(path) +
         "': credentials, endpoints, proxy settings and the sign-in state cannot be changed by the assistant";
}

}  // namespace

Result<AppConfig> run_config_transaction(LiveConfig& live, std::string_view source, const ConfigChange& change) {
  // Held from the copy to the swap. Otherwise two changes could start from the same configuration
  // and the later one would undo the earlier.
  std::lock_guard operation(config_operation_lock());
  const AppConfig previous = live.get();
  AppConfig next = previous;
  if (auto changed = change(next, previous); !changed) return fail(changed.error());
  if (auto saved = guard_config_overwrite(source, &previous, next); !saved) return fail(saved.error());
  // Comes after the write, so a failed save leaves the live configuration matching what it was
  // before.
  live.set(next);
  return next;
}

Result<AppConfig> save_selected_audio_device(LiveConfig& live, std::string_view source, std::string device_id) {
  return run_config_transaction(live, source, [&](AppConfig& next, const AppConfig&) -> Result<void> {
    next.audio_device = device_id;
    return {};
  });
}

Result<AppConfig> save_mouse_trigger_config(LiveConfig& live, std::string_view source, bool enabled) {
  return run_config_transaction(live, source, [&](AppConfig& next, const AppConfig&) -> Result<void> {
    next.enable_mouse_trigger = enabled;
    next.mouse_trigger = enabled ? std::optional(default_mouse_trigger_config()) : std::nullopt;
    return {};
  });
}

Result<AppConfig> save_auto_selected_device(LiveConfig& live, std::string_view source, std::string_view device_name) {
  return run_config_transaction(live, source, [&](AppConfig& next, const AppConfig& previous) -> Result<void> {
    // Tests the copy taken under the lock, so a choice made since the disconnect wins: with "USB
    // Mic" gone but "Headset" already selected, this fails and nothing is written.
    if (previous.audio_device != device_name) return fail("audio_device_changed");
    log::info(kConfigLogTarget, "[TopologyWatcher] Fixed device '{}' disconnected, reverting to auto", device_name);
    next.audio_device = "system";
    return {};
  });
}

Result<AppConfig> save_audio_device_auto_revert(LiveConfig& live, std::string_view source) {
  return save_selected_audio_device(live, source, "system");
}

Result<AppConfig> save_logout_auth_state(LiveConfig& live, std::string_view source) {
  return save_stale_auth_cleanup(live, source);
}

Result<AppConfig> save_stale_auth_cleanup(LiveConfig& live, std::string_view source) {
  return run_config_transaction(live, source, [](AppConfig& next, const AppConfig&) -> Result<void> {
    next.auth.reset();
    return {};
  });
}

Result<AppConfig> save_login_auth_state(LiveConfig& live, std::string_view source, AuthState auth) {
  return run_config_transaction(live, source, [&](AppConfig& next, const AppConfig&) -> Result<void> {
    // Moving out of the captured parameter works because the transaction calls its change exactly
    // once, before this function returns.
    next.auth = std::move(auth);
    return {};
  });
}

std::optional<std::string> tool_config_path_refusal(std::string_view path) {
  std::string prefix;
  std::string_view rest = path;
  while (true) {
    const std::size_t dot = rest.find('.');
    const std::string_view segment = rest.substr(0, dot);
    prefix += prefix.empty() ? std::string(segment) : "." + std::string(segment);
    // Tests the segment as a key and the path so far as a section. For "ai.codex_network.mode" the
    // first round passes "ai" and the second refuses at "ai.codex_network". A path is allowed only
    // after its last segment has passed.
    if (is_protected_key(segment) || is_protected_section(prefix)) return protected_refusal(path);
    if (dot == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(dot + 1);
  }
}

Result<AppConfig> update_config_for_tool(LiveConfig& live, std::string_view source, std::string_view path,
                                         json::Value value) {
  if (auto refusal = tool_config_path_refusal(path)) return fail(*refusal);
  return run_config_transaction(live, source, [&](AppConfig& next, const AppConfig& previous) -> Result<void> {
    json::Value tree = serialize_app_config_value(next);
    if (auto set = set_json_field_by_path(tree, path, std::move(value)); !set) return set;
    if (!tree.is_object()) return fail("Config deserialization error: invalid type: expected struct AppConfig");
    auto read = read_app_config_owned_value(std::move(tree));
    if (!read) return fail("Config deserialization error: " + read.error());

    std::map<std::string, json::Value> before;
    std::map<std::string, json::Value> after;
    // The path check can't see inside the new value: setting a parent object may carry a different
    // "api_key" within it. Both sides are serialised from configurations, not from the edited
    // tree, so what is compared is what would be saved.
    collect_protected(serialize_app_config_value(previous), "", before);
    collect_protected(serialize_app_config_value(*read), "", after);
    if (before != after) return fail(protected_refusal(path));

    next = std::move(*read);
    // Runs on `next` after the assignment because the check also repairs hotkeys and the mouse
    // trigger in place.
    return check_saved_config(next, previous);
  });
}

void post_audio_device_auto_revert(core::runtime::BlockingPool& pool, std::shared_ptr<LiveConfig> live,
                                   std::string source, std::function<void(Result<AppConfig>)> done) {
  // The task owns everything it uses, so the caller may return at once. `done` runs after the
  // transaction has released the lock.
  pool.submit([live = std::move(live), source = std::move(source), done = std::move(done)] {
    Result<AppConfig> result = save_audio_device_auto_revert(*live, source);
    if (done) done(std::move(result));
  });
}

}  // namespace orvane::config
