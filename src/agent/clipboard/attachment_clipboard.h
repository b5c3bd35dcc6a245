#pragma once
// Putting already checked files on the clipboard as file objects, so that a
// paste into another program attaches them. Each file is opened again with
// the checked open; the open descriptors go to the clipboard, which offers
// the files only while their paths still name them. Used by the clipboard
// tool's write_file and by the delivery of a reply's attachments.
#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/result.h"

namespace orvane::platform {
class Clipboard;
}

namespace orvane::agent {

// Order is kept. Errors: "An attachment is no longer safe to copy: {}" (a
// file fails the checked open), "Attachment clipboard worker is unavailable"
// (no clipboard), or the clipboard's own text. Abandoning the awaiting task
// withdraws the request: the clipboard then stays as it was unless it had
// already taken the files.
boost::asio::awaitable<Result<void>> copy_attachments_to_clipboard(std::shared_ptr<platform::Clipboard> clipboard,
                                                                   std::vector<std::filesystem::path> bundle);

}  // namespace orvane::agent
