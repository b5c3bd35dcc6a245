#pragma once
// The clipboard's "image/png" both ways, through GdkPixbuf. A PNG's size is
// read from its header first, so a small file declaring a huge picture is
// refused before anything is decoded. Any thread.
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/clipboard.h"

namespace orvane::platform::linux_desktop {

Result<std::string> encode_clipboard_png(const ClipboardImage& image);
Result<ClipboardImage> decode_clipboard_png(std::string_view png);

}  // namespace orvane::platform::linux_desktop
