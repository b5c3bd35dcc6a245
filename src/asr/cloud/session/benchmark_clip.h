#pragma once
// The short spoken sentence the speech performance test recognises: a
// RIFF/WAVE file of 308,814 bytes, 48 kHz mono 16-bit, 3.216 s, with a LIST
// chunk between "fmt " and "data". Built into the program.
#include <string_view>

namespace orvane::asr::cloud {

std::string_view benchmark_clip();

}  // namespace orvane::asr::cloud
