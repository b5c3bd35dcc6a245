#pragma once
// Diagnostics of the local recogniser: lines starting "[SenseVoice DEBUG]" on
// standard output (not the log), only while DEBUG_ONNX is set.
#include <fmt/format.h>

#include <cstdio>
#include <utility>

namespace orvane::asr::local {

// Set when DEBUG_ONNX exists with a valid UTF-8 value, even empty; read anew each time.
bool debug_onnx_enabled();

template <class... Args>
void debug_line(fmt::format_string<Args...> format, Args&&... args) {
  fmt::print(stdout, "{}\n", fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace orvane::asr::local
