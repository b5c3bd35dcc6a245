#include "asr/local/debug_onnx.h"

#include <cstdlib>

#include "core/text.h"

namespace orvane::asr::local {

bool debug_onnx_enabled() {
  const char* value = std::getenv("DEBUG_ONNX");
  return value != nullptr && core::checked_utf8(value).has_value();
}

}  // namespace orvane::asr::local
