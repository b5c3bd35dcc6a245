/*
 * Points the application's configuration lookup at a temporary folder for the life of one test,
 * then builds and reads history files inside it. Tests write a store or raw bytes, call the code
 * under test, and compare what `stored` reads back. The free builders at the end fill dictation
 * inputs with plain values.
 */
#pragma once
// A private configuration directory for each test, reached through
// app_config_dir, plus small writers for the files the history reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/config_dir.h"
#include "history/records.h"
#include "history/recovery_sidecar.h"
#include "history/store.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::history::testing {

namespace fs = std::filesystem;

class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() : override_(temp_.path()) {
    // Asked only once the override is in place; earlier, the answer would not be the temporary
    // folder.
    auto dir = core::app_config_dir();
    EXPECT_TRUE(dir) << dir.error();
    config_dir_ = *dir;
  }

  const fs::path& config_dir() const { return config_dir_; }
  fs::path store_path() const { return config_dir_ / "transcriptions.json"; }

  // The history as it stands: the file and its journal.
  TranscriptionStore stored() const {
    // A store that fails to parse marks the test failed and yields an empty one, so later lines
    // still run.
    auto store = parse_transcription_store(store_path());
    EXPECT_TRUE(store) << store.error();
    return store ? *store : TranscriptionStore{};
  }

  // The history is exactly `store`: no journal beside it.
  void write_store(const TranscriptionStore& store) const {
    write_text(store_path(), write_store_pretty(store));
    // A journal left here would be replayed over the new records. Removing an absent one is no
    // error.
    fs::remove(config_dir_ / "transcriptions.journal");
  }

  // Static, so lambdas without captures can call it. A failed open returns from here alone: the
  // calling test goes on.
  static void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

  static TranscriptionRecord record(std::string id, std::string status = "success",
                                    std::string record_type = "voice_input") {
    TranscriptionRecord r;
    r.id = std::move(id);
    // Reads `r.id`, since `id` has been moved from: "a" gives "text of a" and
    // "recordings/100_a.wav".
    r.text = "text of " + r.id;
    r.timestamp = 100;
    r.audio_file = "recordings/100_" + r.id + ".wav";
    r.duration_ms = 10;
    r.status = std::move(status);
    r.record_type = std::move(record_type);
    return r;
  }

  // Entries of a folder by name, sorted.
  static std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    // With the error code a missing folder reads as no entries instead of throwing, so an empty
    // result does not prove the folder exists.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  // Order matters: the override takes its path from `temp_`, and on destruction it ends before the
  // folder goes.
  test::TempDir temp_;
  core::ScopedConfigBaseOverride override_;
  fs::path config_dir_;
};

inline input::FocusInfo focus_of(std::string app) {
  input::FocusInfo focus;
  focus.app_name = std::move(app);
  return focus;
}

// "RIFF" header and `samples` 16-bit samples: 44 + 2 * samples bytes.
inline std::string wav_of(std::size_t samples) { return std::string(44, 'h') + std::string(samples * 2, 's'); }

inline VoiceInputStaging staging_of(std::string wav, std::optional<std::string> provider = std::nullopt,
                                    std::optional<std::string> model = std::nullopt,
                                    std::optional<input::FocusInfo> focus = std::nullopt,
                                    std::shared_ptr<VoiceInputLatencySink> latency = nullptr) {
  VoiceInputStaging staging;
  staging.wav = std::move(wav);
  staging.asr_provider = std::move(provider);
  staging.asr_model = std::move(model);
  staging.focus_info = std::move(focus);
  staging.latency = std::move(latency);
  return staging;
}

}  // namespace orvane::history::testing
