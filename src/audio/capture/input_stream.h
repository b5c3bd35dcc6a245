#pragma once
// Input streams of the capture thread and their callbacks: buffers become
// volume events, the recording or 100 ms streaming chunks; stream errors
// end the capture and mark the binding stale.
#include <memory>

#include "audio/capture/capture_state.h"
#include "audio/devices/resolution.h"

namespace orvane::audio {

// Accepts F32, I16 and U16 streams; the resolution's format and rate are used.
Result<std::unique_ptr<InputStream>> build_input_stream(AudioHost& host, const ResolvedInputDevice& device,
                                                        std::shared_ptr<CaptureShared> shared);

// The data callback's work on one buffer, kept apart for the benchmark.
class CaptureCallbacks {
 public:
  CaptureCallbacks(std::shared_ptr<CaptureShared> shared, StreamFormat format);
  void on_data(const InputBuffer& buffer);
  void on_error(const StreamError& error);

 private:
  void emit_volume(const InputBuffer& buffer);
  void keep(std::vector<std::int16_t> samples);

  std::shared_ptr<CaptureShared> shared_;
  StreamFormat format_;
  std::chrono::steady_clock::time_point last_volume_emit_;
};

}  // namespace orvane::audio
