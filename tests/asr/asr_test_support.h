#pragma once
// Shared set-up of the local recognition tests: a runtime to run tasks on,
// and a models folder holding the stand-in model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <memory>
#include <utility>

#include "asr/local/model_manager.h"
#include "event_recorder.h"
#include "core/runtime/runtime.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::asr::local::testing {

// Runs one task to its end on `runtime` and gives its result.
template <class F>
auto block_on(core::runtime::Runtime& runtime, F make_task) {
  auto joined = runtime.spawn(std::move(make_task)).join();
  if (!joined) throw std::runtime_error("task did not finish");
  if constexpr (!std::is_void_v<typename decltype(joined)::value_type>) return std::move(*joined);
}

// Copies the stand-in model folder (model.onnx, tokens.json, config.yaml) to `folder`.
inline void install_standin_model(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::filesystem::copy(test::fixture_path("onnx/sensevoice-small"), folder,
                        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
}

// A models folder in a temporary directory with a fresh download state and
// an event hub whose events are recorded.
struct ModelsFixture {
  test::TempDir dir;
  std::shared_ptr<DownloadStateCell> download_state = std::make_shared<DownloadStateCell>();
  std::shared_ptr<LocalModelState> state = model_manager_new(download_state, dir / "models");
  std::shared_ptr<core::EventBus> bus = std::make_shared<core::EventBus>();
  EventRecorder events{*bus};

  ModelsFixture() { state->manager->attach_event_bus(bus.get()); }
  ModelManager& manager() { return *state->manager; }
  std::filesystem::path models() const { return state->manager->models_dir; }
};

inline void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace orvane::asr::local::testing
