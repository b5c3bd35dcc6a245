// The model page's commands and how they meet a download in progress.
#include <gtest/gtest.h>

#include "asr/local/model_commands.h"
#include "asr/local/model_files.h"
#include "asr_test_support.h"
#include "asr/local/token_table.h"
#include "core/text.h"
#include "platform/opener.h"

namespace orvane::asr::local {
namespace {

using testing::block_on;
using testing::write_file;
namespace asio = boost::asio;

// Stands in for the platform opener. Only open_path succeeds and records its argument, so a
// command that used open_url or reveal would return an error and fail the test.
class RecordingOpener final : public platform::Opener {
 public:
  Result<void> open_url(std::string_view) override { return fail("unused"); }
  Result<void> open_path(const std::filesystem::path& path) override {
    opened.push_back(path);
    return {};
  }
  Result<void> reveal(const std::filesystem::path&) override { return fail("unused"); }
  std::vector<std::filesystem::path> opened;
};

// Runs the commands against a state the tests set by hand. Members are destroyed in reverse order,
// so models_ goes while runtime_ still exists.
class ModelCommandsTest : public ::testing::Test {
 protected:
  // Drives the task that make_task builds and returns its result. The lambdas capture this and
  // local values, which stay alive because the call returns only when the task is done.
  template <class F>
  auto run(F make_task) {
    return block_on(runtime_, std::move(make_task));
  }
  std::filesystem::path folder() const { return models_.models() / "sensevoice-small"; }
  std::filesystem::path temporary() const { return models_.models() / "sensevoice-small.downloading"; }
  // The live record that the commands read and change. Assigning to it emits no event, so the
  // event checks see only what the commands send.
  ModelDownloadState& state() { return models_.download_state->state; }

  // Driven by the test thread, so a started download runs only when the test lets it.
  core::runtime::Runtime runtime_{core::runtime::RuntimeOptions{.worker_threads = 0}};
  testing::ModelsFixture models_;
};

TEST_F(ModelCommandsTest, PauseAndCancelWithoutARunningDownload) {
  run([this]() { return pause_model_download(*models_.state); });
  EXPECT_EQ(models_.manager().control(), DownloadControl::Run);
  EXPECT_TRUE(models_.events.events().empty());

  write_file(temporary() / "model.onnx.part", "partial");
  // Only the stage says "paused"; in_progress is still false. With no flow to do the cleanup,
  // cancel itself must remove the folder, reset the record and send the one "idle" event.
  state().stage = "paused";
  state().progress = 40.0f;
  EXPECT_TRUE(run([this]() { return cancel_model_download(*models_.state, std::nullopt); }));
  EXPECT_FALSE(std::filesystem::exists(temporary()));
  EXPECT_EQ(state().stage, "idle");
  EXPECT_EQ(state().progress, 0.0f);
  EXPECT_EQ(models_.events.stages(), (std::vector<std::string>{"idle"}));
}

TEST_F(ModelCommandsTest, PauseAndCancelReachARunningDownloadOnlyThroughTheControlByte) {
  // The flag alone makes the commands treat a download as running. No flow exists here, so
  // anything that changed in the folder, the stage or the events would be the work of a command.
  state().in_progress = true;
  state().stage = "downloading";
  run([this]() { return pause_model_download(*models_.state); });
  EXPECT_EQ(models_.manager().control(), DownloadControl::Pause);
  write_file(temporary() / "model.onnx.part", "partial");
  EXPECT_TRUE(run([this]() { return cancel_model_download(*models_.state, std::nullopt); }));
  // The control holds a single value, so the later Cancel replaces the Pause that is still
  // pending.
  EXPECT_EQ(models_.manager().control(), DownloadControl::Cancel);
  EXPECT_TRUE(std::filesystem::exists(temporary())) << "the running flow removes it";
  EXPECT_EQ(state().stage, "downloading");
  EXPECT_TRUE(models_.events.events().empty());
}

TEST_F(ModelCommandsTest, StartRefusesWhileADownloadRunsUnlessForced) {
  // The fields in order are stage, model type, message, last error, progress and in_progress. The
  // final true is what makes the unforced start fail.
  state() = ModelDownloadState{"downloading", "sensevoice-small", "正在下载", std::nullopt, 30.0f, true};
  EXPECT_EQ(run([this]() { return start_model_download(*models_.state, std::nullopt, false, std::nullopt,
                                                       std::nullopt); }),
            Result<void>(fail("模型下载已在进行中")));
  EXPECT_EQ(state().stage, "downloading");
  EXPECT_TRUE(models_.events.events().empty());
  EXPECT_TRUE(run([this]() { return start_model_download(*models_.state, std::nullopt, true, std::nullopt,
                                                         std::nullopt); }));
  // Looks only at the first stage, because the detached task may add its own events after it.
  EXPECT_EQ(models_.events.stages().front(), "pending");
}

// The start command succeeds once the download is accepted. The later failure never reaches its
// result, only the events and the state.
TEST_F(ModelCommandsTest, AFailedDownloadIsReportedByTheFlowAndTheTask) {
  // Without a configured server the preparation fails at once.
  EXPECT_TRUE(run([this]() { return start_model_download(*models_.state, std::nullopt, std::nullopt, "en",
                                                         "settings"); }));
  runtime_.run_until_idle();  // the detached download task
  // The start sends "pending" before the task runs. The flow then reports "checking" and its own
  // error, and the task around it reports the error once more.
  EXPECT_EQ(models_.events.stages(), (std::vector<std::string>{"pending", "checking", "error", "error"}));
  const auto events = models_.events.events();
  // inProgress is already true at "pending", before any download work has run.
  EXPECT_EQ(events.front().payload, nlohmann::json::parse(R"({"modelType":"sensevoice-small","stage":"pending",
      "progress":0.0,"message":"正在准备下载…","inProgress":true,"error":null})"));
  EXPECT_EQ(events.back().payload["message"], "模型下载失败: Model download is not configured in this build");
  EXPECT_FALSE(state().in_progress);
  EXPECT_TRUE(run([this]() { return start_model_download(*models_.state, std::nullopt, std::nullopt,
                                                         std::nullopt, std::nullopt); }))
      << "accepted again after the failure";
}

TEST_F(ModelCommandsTest, DeleteIsConfinedToKnownModelTypes) {
  write_file(models_.dir / "config.json", "{}");
  // The whole name has to match: "sensevoice-small/../.." is refused although it begins with a
  // known type. The empty string is refused too, unlike nullopt, which selects the default model.
  for (const char* type : {"..", "../..", "/etc", "sensevoice-small/../..", ""}) {
    EXPECT_EQ(run([this, type]() { return delete_model(*models_.state, type); }).error(),
              "Unknown model type: " + core::debug_quoted(type));
  }
  EXPECT_TRUE(std::filesystem::exists(models_.dir / "config.json"));
  EXPECT_FALSE(run([this]() { return check_model_status(*models_.state, ".."); }));
  // The same rule holds for the status query and for opening a folder. A refused open must not
  // create the folder it was asked for.
  RecordingOpener opener;
  EXPECT_FALSE(open_model_directory(models_.manager(), opener, "../x"));
  EXPECT_FALSE(std::filesystem::exists(models_.dir / "x"));
}

TEST_F(ModelCommandsTest, DeleteRemovesTheModelAndEmptiesTheCaches) {
  // Deleting during a download would pull files from under the running flow, so the command
  // refuses and leaves the model folder as it was.
  state().in_progress = true;
  testing::install_standin_model(folder());
  EXPECT_EQ(run([this]() { return delete_model(*models_.state, std::nullopt); }),
            Result<void>(fail("下载进行中，请先暂停或取消下载")));
  EXPECT_TRUE(std::filesystem::exists(folder()));

  state().in_progress = false;
  write_file(temporary() / "model.onnx.part", "partial");
  // An empty table is enough, since only the presence of the entry matters. If it stayed, the
  // cache would still offer the vocabulary of a model that has been deleted.
  models_.state->token_table_cache->tables["sensevoice-small"] = std::make_shared<TokenTable>();
  EXPECT_TRUE(run([this]() { return delete_model(*models_.state, std::nullopt); }));
  EXPECT_FALSE(std::filesystem::exists(folder()));
  EXPECT_FALSE(std::filesystem::exists(temporary()));
  EXPECT_TRUE(models_.state->token_table_cache->tables.empty());
  EXPECT_EQ(state().stage, "idle");
  EXPECT_TRUE(run([this]() { return delete_model(*models_.state, std::nullopt); })) << "nothing on disk is fine";
}

TEST_F(ModelCommandsTest, RecheckCompletesTheSmallFiles) {
  // One of the three required files is present. The recheck adds config.yaml but cannot supply
  // model.onnx, so the answer is false and the stage stays "idle".
  write_file(folder() / "tokens.json", "[]");
  EXPECT_EQ(run([this]() { return recheck_model_files(*models_.state, std::nullopt); }), Result<bool>(false));
  EXPECT_TRUE(std::filesystem::exists(folder() / "config.yaml")) << "written even when the network is missing";
  EXPECT_EQ(state().stage, "idle");

  // This completes the set together with tokens.json and the config.yaml written by the first
  // recheck. Three bytes pass as a model, so the recheck does not try to load it.
  write_file(folder() / "model.onnx", "net");
  write_file(models_.models() / ".tmp_sensevoice-small" / "x", "x");
  EXPECT_EQ(run([this]() { return recheck_model_files(*models_.state, std::nullopt); }), Result<bool>(true));
  // Comparing the dumped text also fixes the key order and shows that last_error is left out when
  // there is none.
  EXPECT_EQ(download_state_json(state()).dump(),
            R"({"in_progress":false,"model_type":"sensevoice-small","stage":"completed","progress":100.0,)"
            R"("message":"模型已就绪"})");
  EXPECT_FALSE(std::filesystem::exists(models_.models() / ".tmp_sensevoice-small"));

  // A running download keeps its state, so pause and cancel still reach it.
  state() = ModelDownloadState{"downloading", "sensevoice-small", "正在下载", std::nullopt, 30.0f, true};
  // The files are complete, so the answer is true, but the record must not jump to "completed"
  // under the running download.
  EXPECT_EQ(run([this]() { return recheck_model_files(*models_.state, std::nullopt); }), Result<bool>(true));
  EXPECT_EQ(state().stage, "downloading");
  EXPECT_TRUE(state().in_progress);
}

TEST_F(ModelCommandsTest, StatusQueriesAndOpeningTheFolder) {
  auto by_model = run([this]() { return check_model_status(*models_.state, std::nullopt); });
  ASSERT_TRUE(by_model);
  // The language does not influence the result: even an empty one gives the status of the default
  // model.
  for (const char* language : {"en", "ja", ""}) {
    EXPECT_EQ(run([this, language]() { return check_language_model_status(*models_.state, language); }), *by_model);
  }
  EXPECT_EQ(run([this]() { return get_model_download_state(*models_.download_state); }).dump(),
            R"({"in_progress":false,"model_type":null,"stage":"idle","progress":0.0})");

  RecordingOpener opener;
  // Without a type the folder that holds all models is opened; with one, that model's own folder.
  ASSERT_TRUE(open_model_directory(models_.manager(), opener, std::nullopt));
  ASSERT_TRUE(open_model_directory(models_.manager(), opener, "sensevoice-small"));
  EXPECT_EQ(opener.opened, (std::vector<std::filesystem::path>{models_.models(), folder()}));
}

}  // namespace
}  // namespace orvane::asr::local
