#pragma once
// The children this process has from before its last exec (a restart or an
// update becomes the new image in the same process): the image that started
// them is gone, and once they end (WebKit's network process and the web
// process's bubblewrap do when their connection to it closes) only this
// process can reap them; left alone they stay zombies for the whole session.
// Ending them before the exec instead would mean waiting on processes of
// WebKit's that may still be writing, or killing them.
#include <cstddef>

namespace orvane::platform::linux_desktop {

// Has each of them reaped as it ends, by the default GLib main context: the
// number found. Start-up thread, before this image starts a child of its own
// (a later child would be taken for an inherited one).
std::size_t reap_inherited_children();

}  // namespace orvane::platform::linux_desktop
