// The model files on disk, the status check and the model manager's state.
#include <gtest/gtest.h>

#include "asr/local/model_files.h"
#include "asr_test_support.h"
#include "core/config_dir.h"
#include "log/log.h"

namespace orvane::asr::local {
namespace {

using testing::block_on;
using testing::write_file;

class ModelFilesTest : public ::testing::Test {
 protected:
  // Without a type the default model is checked. The type is captured by copy, so the task has its
  // own.
  ModelStatus status(std::optional<std::string> type = std::nullopt) {
    return block_on(runtime_, [this, type]() { return local_model_status(models_.manager(), type); });
  }
  std::filesystem::path folder() const { return models_.models() / "sensevoice-small"; }

  core::runtime::Runtime runtime_{core::runtime::RuntimeOptions{.worker_threads = 1}};
  testing::ModelsFixture models_;
};

TEST_F(ModelFilesTest, CompleteMeansThreeNonEmptyFiles) {
  testing::install_standin_model(folder());
  // The result is the path of the model file, not of its folder, and it is empty when any of the
  // three files is missing or empty.
  EXPECT_EQ(local_model_file_path(models_.models(), "sensevoice-small"), folder() / "model.onnx");
  for (const char* name : {"model.onnx", "tokens.json", "config.yaml"}) {
    SCOPED_TRACE(name);
    // Puts back the file removed in the previous round, so each failure comes from the one file
    // under test.
    testing::install_standin_model(folder());
    write_file(folder() / name, "");
    EXPECT_FALSE(local_model_file_path(models_.models(), "sensevoice-small"));
    std::filesystem::remove(folder() / name);
    EXPECT_FALSE(local_model_file_path(models_.models(), "sensevoice-small"));
  }
}

TEST_F(ModelFilesTest, BundledFilesFillOnlyWhatIsMissing) {
  const BundledModelFiles files{"[\"<unk>\"]", "frontend: WavFrontend\r\n"};
  // An empty file makes a model incomplete, yet it still counts as existing here: the writer fills
  // in absent files and does not repair empty ones.
  write_file(folder() / "tokens.json", "");
  write_bundled_model_files(folder(), files);
  EXPECT_EQ(test::read_file(folder() / "tokens.json"), "") << "an existing file is left alone";
  // The line ending has to survive, so the text is written byte for byte.
  EXPECT_EQ(test::read_file(folder() / "config.yaml"), "frontend: WavFrontend\r\n");

  log::Capture capture;
  const BundledModelFiles without_vocabulary{std::nullopt, "x"};
  // The parent folder does not exist and is not created, so config.yaml cannot be written. Both
  // messages appear, which shows that the first failure does not stop the second file and that
  // failures are logged, not returned.
  write_bundled_model_files(models_.models() / "missing" / "folder", without_vocabulary);
  EXPECT_EQ(capture.messages(),
            (std::vector<std::string>{"[ModelManager] Failed to write bundled tokens.json: not included in this build",
                                      "[ModelManager] Failed to write bundled config.yaml: Failed to create temporary "
                                      "file: No such file or directory (os error 2)"}));
}

TEST_F(ModelFilesTest, StatusOfACompleteModel) {
  testing::install_standin_model(folder());
  const auto size = std::filesystem::file_size(folder() / "model.onnx");
  ModelStatus complete = status();
  EXPECT_TRUE(complete.downloaded);
  EXPECT_EQ(complete.size_bytes, size);
  EXPECT_EQ(complete.path, (folder() / "model.onnx").string());
  EXPECT_FALSE(complete.download_progress);

  // Progress is reported only while a download runs for the same model type. 42.5 has an exact
  // float value, so comparing with EXPECT_EQ is sound.
  models_.download_state->state.in_progress = true;
  models_.download_state->state.model_type = "sensevoice-small";
  models_.download_state->state.progress = 42.5f;
  EXPECT_EQ(status().download_progress, 42.5f);
  models_.download_state->state.model_type = "other";
  EXPECT_FALSE(status().download_progress) << "only a download of this model type counts";
}

TEST_F(ModelFilesTest, StatusOfAnIncompleteModelWithPartialBytes) {
  // With both small files in place, only the absent model.onnx makes the status incomplete.
  write_file(folder() / "tokens.json", "[]");
  write_file(folder() / "config.yaml", "x");
  ModelStatus missing = status();
  EXPECT_FALSE(missing.downloaded);
  EXPECT_EQ(missing.size_bytes, 0u);
  EXPECT_FALSE(missing.path);
  EXPECT_FALSE(missing.partial_progress);
  EXPECT_EQ(test::read_file(folder() / "tokens.json"), "[]");
  // An absent path or download progress is written as null, while an absent partial progress
  // leaves out its key altogether.
  EXPECT_EQ(model_status_json(missing).dump(),
            R"({"downloaded":false,"size_bytes":0,"path":null,"download_progress":null})");

  const auto partial = models_.models() / "sensevoice-small.downloading" / "model.onnx.part";
  struct Case {
    std::uintmax_t bytes;
    float percent;
  };
  // 120,586,240 bytes are half of the assumed 230 MiB; small amounts show 1, large ones 99.
  for (const Case& c : {Case{120586240, 50.0f}, Case{1000, 1.0f}, Case{300u * 1048576u, 99.0f}}) {
    // Creates the file and then sets its length, so no large content has to be built. The
    // percentage depends on the size alone: 1000 bytes would round to 0 and show 1, and 300 MiB of
    // the assumed 230 would be 130 percent and show 99.
    write_file(partial, "");
    std::filesystem::resize_file(partial, c.bytes);
    EXPECT_EQ(status().partial_progress, c.percent) << c.bytes;
  }
  std::filesystem::remove(partial);
  // The temporary folder now holds only a subfolder, which must not pass for downloaded bytes.
  std::filesystem::create_directories(partial.parent_path() / "sub");
  EXPECT_FALSE(status().partial_progress) << "folders do not count";
}

TEST_F(ModelFilesTest, PathQueries) {
  // Moves the configuration base into the test's own directory for as long as this object lives.
  core::ScopedConfigBaseOverride base(models_.dir / "config");
  const std::string expected = (models_.dir / "config" / "Orvane" / "models" / "sensevoice-small").string();
  EXPECT_EQ(model_directory_for_type(std::nullopt), expected);
  EXPECT_EQ(model_directory_for_type("sensevoice-small"), expected);
  // An unknown type is not refused here: this query only builds a path, while the commands that
  // delete or open check the name.
  EXPECT_EQ(model_directory_for_type("other"), (models_.dir / "config" / "Orvane" / "models" / "other").string());
  for (const char* language : {"zh", "en", ""}) {
    // Every language maps to the same model. The folder name and the model type are different
    // strings, so neither can replace the other.
    EXPECT_EQ(model_id_for_language(language).dump(), R"({"dir_name":"sensevoice-small","model_type":"sensevoice"})");
  }
}

// The three calls build on one another, since each works on the state that the one before it left.
TEST_F(ModelFilesTest, DownloadStateRecordAndEvents) {
  EXPECT_EQ(download_state_json(models_.download_state->state).dump(),
            R"({"in_progress":false,"model_type":null,"stage":"idle","progress":0.0})");

  block_on(runtime_, [this]() {
    return emit_model_download_status(models_.manager(), "sensevoice-small", "error", 150.0f, false, "bad", "why");
  });
  // The record holds 150 as 100, while the event checked below still carries 150.
  EXPECT_EQ(download_state_json(models_.download_state->state).dump(),
            R"({"in_progress":false,"model_type":"sensevoice-small","stage":"error","progress":100.0,)"
            R"("message":"bad","last_error":"why"})");
  block_on(runtime_, [this]() {
    return emit_model_download_status(models_.manager(), "sensevoice-small", "downloading", 12.3f, true,
                                      std::nullopt, std::nullopt);
  });
  EXPECT_EQ(download_state_json(models_.download_state->state).dump(),
            R"({"in_progress":true,"model_type":"sensevoice-small","stage":"downloading","progress":12.3})")
      << "no message or error clears the earlier ones";
  // The lower limit works the same way: the record stores 0 for -3.
  block_on(runtime_, [this]() {
    return emit_model_download_status(models_.manager(), "sensevoice-small", "idle", -3.0f, false, std::nullopt,
                                      std::nullopt);
  });
  EXPECT_EQ(models_.download_state->state.progress, 0.0f);

  const auto events = models_.events.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].payload, nlohmann::json::parse(R"({"modelType":"sensevoice-small","stage":"error",
      "progress":150.0,"message":"bad","inProgress":false,"error":"why"})"));
  // Widened to double, 12.3f is about 12.30000019, so a comparison with the literal 12.3 would
  // fail. The record's dump above still prints the short 12.3.
  EXPECT_EQ(events[1].payload["progress"].get<double>(), static_cast<double>(12.3f)) << "the widened float";
  EXPECT_TRUE(events[1].payload["message"].is_null());
  EXPECT_TRUE(events[1].payload["error"].is_null());
  EXPECT_EQ(events[2].payload["progress"], -3.0) << "the event carries the value unclamped";
}

}  // namespace
}  // namespace orvane::asr::local
