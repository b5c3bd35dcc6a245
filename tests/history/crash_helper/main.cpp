// Runs one history change against a configuration folder and ends itself with
// SIGKILL at the fault point named by ORVANE_HISTORY_CRASH_AT, as a power cut
// or a killed process would. The crash-matrix tests then start up again on
// the same folder and check what the recovery passes make of it.
//
// ORVANE_HISTORY_CRASH_AT is a point's name, or "name#n" for its n-th pass.
// Ids of changes that returned are appended to "<config base>/acknowledged".
//
//   orvane_history_crash_helper <config base> <commit|append|delete|delete-staged|clear>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/config_dir.h"
#include "history/deletion.h"
#include "history/fault_points.h"
#include "history/live_store.h"
#include "history/recovery_sidecar.h"
#include "history/store.h"
#include "history/voice_input_commit.h"

namespace {

using namespace orvane;

void crash_when_named(std::string_view point) {
  static int passes = 0;
  const char* target_text = std::getenv("ORVANE_HISTORY_CRASH_AT");
  if (!target_text) return;
  std::string_view target = target_text;
  int pass = 1;
  if (const auto hash = target.find('#'); hash != std::string_view::npos) {
    pass = std::atoi(target_text + hash + 1);
    target = target.substr(0, hash);
  }
  if (point == target && ++passes == pass) ::raise(SIGKILL);
}

std::string acknowledged_path;

void acknowledge(const std::string& id) {
  std::FILE* file = std::fopen(acknowledged_path.c_str(), "a");
  std::fprintf(file, "%s\n", id.c_str());
  std::fclose(file);
}

int report(const std::string& error) {
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

int commit_dictation() {
  history::VoiceInputStaging staging;
  staging.wav = std::string(44, 'h') + std::string(9600, 's');
  auto staged = history::stage_voice_input_audio(std::move(staging));
  if (!staged) return report(staged.error());
  history::CommitUpdate update;
  update.text = "committed text";
  update.status = "success";
  auto config_dir = core::app_config_dir();
  auto committed = history::commit_voice_input_record(*config_dir, staged->id, update);
  if (!committed) return report(committed.error());
  acknowledge(staged->id);
  return 0;
}

// Three dictations saved, then the journal folded into the file as at a start.
int append_dictations() {
  auto config_dir = core::app_config_dir();
  for (int i = 0; i < 3; ++i) {
    history::TranscriptionSaveRequest request;
    request.text = "dictation " + std::to_string(i);
    request.audio = std::string(44 + 960, 'a');
    auto saved = history::append_transcription_record(*config_dir, std::move(request));
    if (!saved) return report(saved.error());
    acknowledge(saved->id);
  }
  std::lock_guard hold(history::history_store_lock());
  auto compacted = history::compact_history_journal(*config_dir);
  return compacted ? 0 : report(compacted.error());
}

int delete_first_record(bool staged_only) {
  auto config_dir = core::app_config_dir();
  std::string id;
  if (staged_only) {
    history::VoiceInputStaging staging;
    staging.wav = std::string(100, 'w');
    auto staged = history::stage_voice_input_audio(std::move(staging));
    if (!staged) return report(staged.error());
    id = staged->id;
  } else {
    auto store = history::parse_transcription_store(history::transcriptions_path(*config_dir));
    if (!store || store->records.empty()) return report("no record to delete");
    id = store->records.front().id;
  }
  auto deleted = history::delete_transcription_record(*config_dir, id);
  if (!deleted) return report(deleted.error());
  acknowledge(id);
  return 0;
}

// A dictation left staged by an earlier run is cleared with the rest.
int clear_history() {
  auto config_dir = core::app_config_dir();
  history::VoiceInputStaging staging;
  staging.wav = std::string(100, 'w');
  if (auto staged = history::stage_voice_input_audio(std::move(staging)); !staged) return report(staged.error());
  auto cleared = history::recordings_maintenance(*config_dir);
  return cleared ? 0 : report(cleared.error());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return report("usage: orvane_history_crash_helper <config base> <scenario>");
  core::ScopedConfigBaseOverride base(argv[1]);
  history::set_fault_hook(&crash_when_named);
  const std::string_view scenario = argv[2];
  acknowledged_path = std::string(argv[1]) + "/acknowledged";
  if (scenario == "commit") return commit_dictation();
  if (scenario == "append") return append_dictations();
  if (scenario == "delete") return delete_first_record(false);
  if (scenario == "delete-staged") return delete_first_record(true);
  if (scenario == "clear") return clear_history();
  return report("unknown scenario");
}
