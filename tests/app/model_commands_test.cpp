// The local model commands as the front end reaches them: camelCase
// arguments decoded by the dispatcher, answers as JSON values, events
// delivered to the windows.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_fixture.h"
#include "asr/local/model_files.h"
#include "asr/local/model_manager.h"
#include "core/config_dir.h"
#include "state/app_state.h"
#include "support/files.h"
#include "support/speech_section.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;

// Nothing is managed when a test begins: the state and the model manager are there only once
// manage_state() has run, so a test that skips it sees the refusals.
struct ModelDispatch : ::testing::Test {
  Result<json> call(std::string command, json args = json::object()) {
    return app.invoke(std::move(command), std::move(args));
  }

  // The state as start-up builds it: a model manager on the application's event hub.
  void manage_state() {
    // The fixture keeps the same state object it hands to the application, so a test can change
    // the configuration the commands read.
    state = state::new_app_state();
    app.states.state.manage(state);
    auto local = asr::local::model_manager_new(std::make_shared<state::ModelDownloadCell>());
    // Stage events reach the windows through this hub, and stages() reads them back from there.
    local->manager->attach_event_bus(&app.events);
    app.states.local_models.manage(local);
  }

  // The "stage" of every "model-download-status" event delivered to the windows.
  std::vector<std::string> stages() const {
    // Keeps delivery order and repeats, so a stage reported twice appears twice; events of other
    // names are skipped.
    std::vector<std::string> out;
    for (const auto& event : app.windows->delivered()) {
      if (event.name == "model-download-status") out.push_back(json::parse(event.payload_json)["stage"]);
    }
    return out;
  }

  std::filesystem::path model_folder() const { return asr::local::models_root_dir() / "sensevoice-small"; }
  // The target may already hold built-in files written by a status check, and copying onto an
  // existing file without overwrite_existing is an error. The copy creates the model folder itself
  // but not its parents, so the models root must exist first.
  void install_standin_model() const {
    std::filesystem::copy(test::fixture_path("onnx/sensevoice-small"), model_folder(),
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
  }

  // Declared before the override that points into it, so the folder exists first and is removed
  // last.
  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  test::FakeApp app;
  std::shared_ptr<state::AppState> state;
};

TEST_F(ModelDispatch, RefusedWithoutStateOrModelManager) {
  EXPECT_EQ(call("check_model_status").error(),
            "state not managed for field `state` on command `check_model_status`. You must call `.manage()` before "
            "using this command");
  // With the state but no model manager, deleting is refused, while the download state still
  // answers with an idle default.
  app.states.state.manage(state::new_app_state());
  EXPECT_EQ(call("delete_model").error(), "Local speech recognition is not available in this build");
  EXPECT_EQ(call("get_model_download_state").value(),
            json::parse(R"({"in_progress":false,"model_type":null,"stage":"idle","progress":0.0})"));
}

TEST_F(ModelDispatch, ArgumentsAreDecodedAndModelTypesConfined) {
  manage_state();
  // A model type names a folder, so a value that would climb out of the models root is refused as
  // unknown.
  EXPECT_EQ(call("delete_model", {{"modelType", ".."}}).error(), R"(Unknown model type: "..")");
  EXPECT_EQ(call("open_model_directory", {{"modelType", "../x"}}).error(), R"(Unknown model type: "../x")");
  EXPECT_EQ(call("check_language_model_status").error(),
            "invalid args `language` for command `check_language_model_status`: command check_language_model_status "
            "missing required key language");
  // A string where a boolean belongs fails in decoding; only the start of the message is compared,
  // which leaves the decoder's own wording free.
  EXPECT_TRUE(call("start_model_download", {{"force", "yes"}}).error().starts_with(
      "invalid args `force` for command `start_model_download`: "));
  EXPECT_TRUE(stages().empty()) << "a refused call starts nothing";
  EXPECT_TRUE(app.opener.opened().empty());

  EXPECT_EQ(call("get_model_for_language", {{"language", "ja"}}).value()["dir_name"], "sensevoice-small");
  // A null model type means the default model's folder here, whereas opening without a model type
  // opens the models root.
  EXPECT_EQ(call("get_model_directory", {{"modelType", nullptr}}).value(), model_folder().string());
  EXPECT_EQ(call("open_model_directory").value(), json(nullptr));
  EXPECT_EQ(call("open_model_directory", {{"modelType", "sensevoice-small"}}).value(), json(nullptr));
  EXPECT_EQ(app.opener.opened(), (std::vector<std::string>{"path " + asr::local::models_root_dir().string(),
                                                           "path " + model_folder().string()}));
}

TEST_F(ModelDispatch, StatusRecheckAndDelete) {
  manage_state();
  const json status = call("check_model_status").value();
  EXPECT_EQ(status["downloaded"], false);
  EXPECT_EQ(call("check_language_model_status", {{"language", "en"}}).value(), status);
  // The status check itself writes these files, yet the model still counts as not downloaded, and
  // the recheck below agrees.
  EXPECT_TRUE(std::filesystem::exists(model_folder() / "config.yaml")) << "the built-in files are written";
  EXPECT_EQ(call("recheck_model_files").value(), json(false));

  install_standin_model();
  EXPECT_EQ(call("recheck_model_files", {{"modelType", "sensevoice-small"}}).value(), json(true));
  // A recheck that finds the model complete records stage "completed" at 100, though no download
  // ran.
  const json completed = call("get_model_download_state").value();
  EXPECT_EQ(completed["stage"], "completed");
  EXPECT_EQ(completed["progress"], 100.0);
  EXPECT_EQ(call("check_model_status").value()["downloaded"], true);

  EXPECT_EQ(call("delete_model").value(), json(nullptr));
  EXPECT_FALSE(std::filesystem::exists(model_folder()));
  // The earlier recheck that found nothing sent no stage: only the successful one and the deletion
  // did.
  EXPECT_EQ(stages(), (std::vector<std::string>{"completed", "idle"}));
}

TEST_F(ModelDispatch, AStartedDownloadReportsThroughStateAndEvents) {
  manage_state();
  // This build has no signing key, so the detached download fails at once.
  EXPECT_EQ(call("start_model_download", {{"language", "en"}, {"source", "settings"}}).value(), json(nullptr));
  // The null answer says only that the download was started; its failure comes through events, so
  // the runtime is drained before they are read.
  app.runtime.run_until_idle();
  EXPECT_EQ(stages(), (std::vector<std::string>{"pending", "checking", "error", "error"}));
  const json last = json::parse(app.windows->delivered().back().payload_json);
  EXPECT_EQ(last["message"], "模型下载失败: Model download is not configured in this build");
  EXPECT_EQ(call("get_model_download_state").value()["in_progress"], false);

  // Pausing and cancelling are accepted with no download running, and the last reported stage goes
  // from "error" to "idle".
  EXPECT_EQ(call("pause_model_download").value(), json(nullptr));
  EXPECT_EQ(call("cancel_model_download").value(), json(nullptr));
  EXPECT_EQ(stages().back(), "idle");
}

TEST_F(ModelDispatch, WarmupLoadsTheInstalledModel) {
  manage_state();
  // Warmup is tried with the local provider selected, through the state shared with the
  // application.
  state->config->with([](config::AppConfig& config) { test::patch_speech_section(config, {{"provider", "local"}}); });
  EXPECT_EQ(call("warmup_model").value(), json(nullptr));
  // Collects every event name, not only stages, so an unexpected completion or failure event would
  // show up.
  std::vector<std::string> names;
  for (const auto& event : app.windows->delivered()) names.push_back(event.name);
  EXPECT_EQ(names, std::vector<std::string>{"model-warmup-started"}) << "no model yet: nothing more to report";

  install_standin_model();
  EXPECT_EQ(call("warmup_model", {{"language", "zh"}}).value(), json(nullptr));
  // Only the last event is checked, because the list still holds those of the first warmup.
  EXPECT_EQ(app.windows->delivered().back().name, "model-warmup-completed");
}

}  // namespace
}  // namespace orvane::app::ipc
