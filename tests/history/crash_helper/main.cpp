// Runs one history change against a configuration folder and ends itself with
// SIGKILL at the fault point named by ORVANE_HISTORY_CRASH_AT, as a power cut
// or a killed process would. The crash-matrix tests then start up again on
// the same folder and check what the recovery passes make of it.
//
//   orvane_history_crash_helper <config base> <commit|delete|delete-staged|clear>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/config_dir.h"
#include "history/deletion.h"
#include "history/fault_points.h"
#include "history/recovery_sidecar.h"
#include "history/store.h"
#include "history/voice_input_commit.h"

namespace {

using namespace orvane;

void crash_when_named(std::string_view point) {
  const char* target = std::getenv("ORVANE_HISTORY_CRASH_AT");
  if (target && point == target) ::raise(SIGKILL);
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
  return committed ? 0 : report(committed.error());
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
  return deleted ? 0 : report(deleted.error());
}

int clear_history() {
  auto config_dir = core::app_config_dir();
  auto cleared = history::recordings_maintenance(*config_dir);
  return cleared ? 0 : report(cleared.error());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return report("usage: orvane_history_crash_helper <config base> <scenario>");
  core::ScopedConfigBaseOverride base(argv[1]);
  history::set_fault_hook(&crash_when_named);
  const std::string_view scenario = argv[2];
  if (scenario == "commit") return commit_dictation();
  if (scenario == "delete") return delete_first_record(false);
  if (scenario == "delete-staged") return delete_first_record(true);
  if (scenario == "clear") return clear_history();
  return report("unknown scenario");
}
