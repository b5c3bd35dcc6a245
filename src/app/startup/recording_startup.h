#pragma once
// The recording session as the running application holds it: its view of
// the windows and of the neighbouring subsystems, the recognition pipeline a
// stopped recording goes to, and the RecordingApp that the gateway, the
// triggers and the recording commands use. Registered as a managed state.
#include <memory>

#include "app/app_handle.h"
#include "app/shared_states.h"
#include "recording/recording_app.h"

namespace orvane::app {

struct RecordingSystem {
  std::unique_ptr<recording::RecordingUi> ui;
  std::unique_ptr<recording::RecordingNeighbours> neighbours;
  std::shared_ptr<recording::ProcessingPipeline> pipeline;
  std::unique_ptr<recording::RecordingApp> recording;
};

// Call after start_audio (capture threads use its host and device cache)
// and start_dictation (stopped recordings go to its pipeline).
void start_recording_system(AppHandle& app, const SharedStates& states);

// The gateway's stop with the source System (a stream error or a full
// buffer); nothing before the recording system is registered.
void request_stop_from_capture(AppHandle& app);

}  // namespace orvane::app
