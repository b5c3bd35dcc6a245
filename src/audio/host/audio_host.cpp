#include "audio/host/audio_host.h"

namespace orvane::audio {

std::string_view sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::F32: return "F32";
    case SampleFormat::I16: return "I16";
    case SampleFormat::U16: return "U16";
    case SampleFormat::I32: return "I32";
    case SampleFormat::U8: return "U8";
  }
  return "unknown";
}

}  // namespace orvane::audio
