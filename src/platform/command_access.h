#pragma once
// Which window may call which framework command ("plugin:window|hide",
// "plugin:opener|open_url", ...). Application commands (no "plugin:" prefix)
// are open to every window. Only the application's own pages (served from
// the embedded assets) get any framework command. Fixed data; any thread.
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::platform {

// Success, or "Command <key> not allowed by ACL".
Result<void> check_command_access(std::string_view command, std::string_view window_label, bool local_page);

// The opener's URL scope: "mailto:*", "tel:*", "http://*", "https://*".
// Success, or "Not allowed to open url <url>".
Result<void> check_opener_url_scope(std::string_view url);

// The shell's own check of plugin:shell|open targets.
bool shell_open_target_allowed(std::string_view target);

}  // namespace orvane::platform
