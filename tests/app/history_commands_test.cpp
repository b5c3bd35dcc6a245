// The history commands as the front end reaches them: camelCase arguments
// decoded by the dispatcher, answers as JSON values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "agent_records/run_store.h"
#include "app/shared_states.h"
#include "app_fixture.h"
#include "core/config_dir.h"
#include "history/records.h"
#include "state/app_state.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;

// Member order matters: the temporary directory must exist before the override takes its path, and
// the app is built last so that it starts under the override. Destruction runs in reverse, so the
// app goes before its directory.
struct HistoryDispatch : ::testing::Test {
  Result<json> call(std::string command, json args = json::object()) {
    return app.invoke(std::move(command), std::move(args));
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  test::FakeApp app;
};

TEST_F(HistoryDispatch, SaveListReadDeleteAndClear) {
  int changes = 0;
  // Counts change notices across the whole test; the checks on the count below depend on the order
  // of the calls.
  app.events.listen("transcriptions-changed", [&](std::string_view payload) {
    EXPECT_EQ(payload, "null");
    ++changes;
  });
  // Argument names are camelCase while the record answers in snake_case. An explicit null for
  // aiDurationMs is accepted, like leaving it out.
  auto saved = call("save_transcription", {{"text", "hello"},
                                           {"audioData", {82, 73, 70, 70}},
                                           {"asrProvider", "sensevoice"},
                                           {"focusInfo", {{"app_name", "Code"}}},
                                           {"aiDurationMs", nullptr}});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["status"], "success");
  EXPECT_EQ((*saved)["focus_info"]["app_name"], "Code");
  const std::string id = (*saved)["id"];
  const std::string audio = (*saved)["audio_file"];

  EXPECT_EQ(call("get_transcriptions").value()["records"][0]["id"], id);
  EXPECT_EQ(call("get_recording_audio", {{"audioFile", audio}}).value(), json({82, 73, 70, 70}));
  // An existing name outside the recordings gets the same not-found answer as a missing one would,
  // so the command cannot be used to read the configuration.
  EXPECT_EQ(call("get_recording_audio", {{"audioFile", "config.json"}}).error(), "Audio file not found: config.json");
  EXPECT_EQ(call("save_transcription", {{"text", "x"}}).error(),
            "invalid args `audioData` for command `save_transcription`: command save_transcription missing required "
            "key audioData");
  EXPECT_EQ(changes, 0);  // a save arrives as its record
  EXPECT_EQ(call("delete_transcription", {{"id", id}}).value(), json(nullptr));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(call("get_transcriptions").value()["records"].empty());

  // Saving, listing and deleting worked without the shared states, but clearing needs them and is
  // refused until they are managed below.
  EXPECT_EQ(call("clear_transcriptions").error(),
            "state not managed for field `state` on command `clear_transcriptions`. You must call `.manage()` before "
            "using this command");
  manage_shared_states(app.states, shared_states_over(state::new_app_state()));
  EXPECT_EQ(changes, 1);  // a refused clear changed nothing
  EXPECT_EQ(call("clear_transcriptions").value(), json({{"partial_success", false}, {"failed_scopes", json::array()}}));
  EXPECT_EQ(changes, 2);
  // The dot makes the id invalid, so it is refused for its form and not reported as a missing
  // record.
  EXPECT_EQ(call("get_transcription_output_detail", {{"recordId", "a.b"}}).error(), "Invalid record id");
}

// The page gets the history's own JSON text: the records' keys in their
// stored order (a JSON value on the way would sort them).
TEST_F(HistoryDispatch, TheListingReachesThePageAsTheHistoryWroteIt) {
  auto saved = call("save_transcription", {{"text", "按原样"},
                                           {"audioData", {82, 73, 70, 70}},
                                           {"originalText", "原样"},
                                           {"asrProvider", "sensevoice"},
                                           {"focusInfo", {{"app_name", "Code"}, {"window_title", "main.cpp"}}}});
  ASSERT_TRUE(saved) << saved.error();
  // The answer held as a JSON value has sorted keys, so it is parsed back into a record and
  // written again to get the text in stored order.
  auto record = history::read_record(saved->dump());
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(app.invoke_text("get_transcriptions").value(),
            R"({"version":"1.0","records":[)" + history::write_record_compact(*record) + "]}");
  // Pins the order itself, since the comparison above uses the same writer on both sides. With
  // sorted keys, audio_file would come before id.
  EXPECT_THAT(history::write_record_compact(*record), ::testing::StartsWith(R"({"id":")" + record->id + R"(","text":)"));
}

// A run record as the page gets it: the stored text in the record's own key
// order, or the store's error texts.
TEST_F(HistoryDispatch, AgentRunsAreReadStrictly) {
  // Resolves under the fixture's override, so the run files written here land in the temporary
  // directory.
  const auto config_dir = core::app_config_dir().value();
  agent::AgentRunDetail run;
  run.run_id = "run_1700000000000_0000abcd";
  run.created_at = "2026-12-18T13:00:00+00:00";
  run.model = "gpt-4o";
  run.provider = "openai";
  run.iterations = 1;
  run.messages = {{.role = "user", .text = "看看", .images = {"screenshots/a.jpg"}}};
  agent::write_agent_run_sidecar(config_dir, run);
  // Compares the answer with the file's whole text, so any reformatting or reordering on the way
  // to the page fails.
  EXPECT_EQ(app.invoke_text("get_agent_run", {{"runId", run.run_id}}).value(),
            test::read_file(agent::agent_runs_dir(config_dir) / (run.run_id + ".json")));
  EXPECT_EQ(call("get_agent_run", {{"runId", run.run_id}}).value()["messages"][0]["images"][0], "screenshots/a.jpg");

  // This id is well formed, so the lookup gets as far as opening the file and reports the system's
  // error.
  EXPECT_EQ(call("get_agent_run", {{"runId", "run_missing"}}).error(),
            "无法读取 Agent 链路记录: No such file or directory (os error 2)");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command reads it.
  std::ofstream(agent::agent_runs_dir(config_dir) / "run_bad.json") << R"({"run_id":"run_bad","created_at":1})";
  // The number is not coerced to a string. Column 34 is the position of the digit 1 in the line
  // written above.
  EXPECT_EQ(call("get_agent_run", {{"runId", "run_bad"}}).error(),
            "Agent 链路记录格式错误: invalid type: integer `1`, expected a string at line 1 column 34");
  // An id holding a path is refused by its form: the error is not the read error seen for
  // run_missing.
  EXPECT_EQ(call("get_agent_run", {{"runId", "../config"}}).error(), "Invalid Agent run id");
}

}  // namespace
}  // namespace orvane::app::ipc
