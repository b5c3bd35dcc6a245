#pragma once
// In-memory gzip (RFC 1952) for the binary speech protocols. Pure; any thread.
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::asr::cloud {

// Compressed at level 6; an empty input still gives a complete gzip stream.
std::string gzip_bytes(std::string_view bytes);

// The whole stream decompressed; zlib's message when it is damaged or cut short.
Result<std::string> gunzip_bytes(std::string_view bytes);

}  // namespace orvane::asr::cloud
