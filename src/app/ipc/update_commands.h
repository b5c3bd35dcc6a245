#pragma once
// Commands of the About page's update dialog: the check of the channel's
// release and the install of the one it found.
#include "app/ipc/command_call.h"
#include "platform/command_dispatcher.h"

namespace orvane::app::ipc {

// The newer release as {version, date, body}, kept for the install; null when there is none.
platform::CommandTask check_for_update(CommandCall call);
// Downloads, verifies and installs the kept release, then hands the process
// over to it: a successful call never answers.
platform::CommandTask download_and_install_update(CommandCall call);

}  // namespace orvane::app::ipc
