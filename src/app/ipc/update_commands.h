#pragma once
// Commands of the About page's update dialog: the check of the channel's
// release and the install of the one it found.
#include "app/ipc/typed_command.h"

namespace orvane::app::ipc {

// {version, date, body} of the newer release, or null when there is none.
boundary::Shape update_info_shape();
using UpdateInfo = Shaped<update_info_shape>;

// The newer release, kept for the install; null when there is none.
Task<Answer<UpdateInfo>> check_for_update(CommandCall call);
// Whether this build can replace itself with a release: false for a
// developer build or a distribution's package, which a check offers none.
Task<bool> can_update_in_place(CommandCall call);
// Downloads, verifies and installs the kept release, then hands the process
// over to it: a successful call never answers.
Task<void> download_and_install_update(CommandCall call);

}  // namespace orvane::app::ipc
