#pragma once
// The body of the capture thread: owns the input stream and serves commands
// one at a time until Shutdown or until every handle is gone.
#include <memory>
#include <mutex>
#include <optional>

#include "audio/capture/audio_thread.h"

namespace orvane::audio {

struct WorkerLinks {
  core::runtime::Receiver<AudioThreadCommand> commands;
  std::shared_ptr<std::mutex> receiver_mutex;
  std::shared_ptr<std::optional<AudioReceiver>> receiver_slot;
  std::shared_ptr<ThreadBinding> binding;
};

// Returns the error that ended the thread, if any.
Result<void> audio_thread_main(CaptureContext context, WorkerLinks links);

}  // namespace orvane::audio
