/*
 * Checks the history commands by the exact text they answer, success or error, against files in
 * the test's configuration directory. Commands that are coroutines go through a helper that runs
 * them to their end, while the others are called directly. The tests plant real files, links and
 * records first, so that a refusal can be told from a file that is simply absent, and they look at
 * the store again after a command that should have changed it or left it alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/runtime/runtime.h"
#include "history/commands.h"
#include "history_fixture.h"

namespace orvane::history {
namespace {

using ::testing::HasSubstr;
using testing::HistoryTest;

// Gives each task a runtime of its own and joins it before that runtime goes away. The check here
// is on the task having ended with an answer; a command's own failure stays inside the returned
// value, where the test reads it with error().
template <class T>
T run(boost::asio::awaitable<T> task) {
  core::runtime::Runtime runtime;
  auto joined = std::move(runtime.spawn(std::move(task))).join();
  EXPECT_TRUE(joined);
  return std::move(*joined);
}

class HistoryCommands : public HistoryTest {};

TEST_F(HistoryCommands, ListSaveDeleteRoundTrip) {
  EXPECT_EQ(run(get_transcriptions()).value(), R"({"version":"1.0","records":[]})");
  TranscriptionSaveRequest args;
  args.text = "hi";
  args.audio = "RIFF";
  args.asr_provider = "sensevoice";
  args.focus_info = testing::focus_of("Code");
  auto saved = run(save_transcription(std::move(args)));
  ASSERT_TRUE(saved) << saved.error();
  auto record = read_record(*saved);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->asr_provider, "sensevoice");
  EXPECT_EQ(record->focus_info->app_name, "Code");
  EXPECT_EQ(get_recording_audio(record->audio_file).value(), "RIFF");
  EXPECT_THAT(run(get_transcriptions()).value(), HasSubstr(record->id));
  EXPECT_EQ(delete_transcription(record->id).value(), "null");
  // The record is already gone, and deleting it again still succeeds with the same answer.
  EXPECT_EQ(delete_transcription(record->id).value(), "null");
  // Deleting the record took its recording along, so the name that read back "RIFF" above is now
  // unknown.
  EXPECT_EQ(get_recording_audio(record->audio_file).error(), "Audio file not found: " + record->audio_file);
}

TEST_F(HistoryCommands, TraversalAttemptsAreRefused) {
  // The link targets lie in a second directory and do exist, so following a link would return real
  // content rather than fail by chance.
  test::TempDir outside;
  write_text(config_dir() / "config.json", R"({"api_key":"sk-secret"})");
  write_text(outside / "secret.wav", "outside");
  write_text(config_dir() / "recordings" / "ok.wav", "RIFF");
  write_text(config_dir() / "screenshots" / "ok.png", "PNG");
  fs::create_symlink(outside / "secret.wav", config_dir() / "recordings" / "link.wav");
  fs::create_symlink(outside.path(), config_dir() / "screenshots" / "linked");

  struct Case {
    const char* name;
    std::function<Result<std::string>()> call;
    // The whole message is compared. For audio and screenshots it repeats the path as the caller
    // wrote it, backslashes and dots included, and says "not found" even where the file exists.
    std::string expected_error;
  };
  // The absolute path and the screenshot path name files that do exist under the configuration
  // directory, so these cases show that a reader takes relative paths within its own folder only.
  const Case cases[] = {
      {"audio: config.json", [] { return get_recording_audio("config.json"); }, "Audio file not found: config.json"},
      {"audio: dot-dot", [] { return get_recording_audio("recordings/../config.json"); },
       "Audio file not found: recordings/../config.json"},
      {"audio: backslash dot-dot", [] { return get_recording_audio("recordings\\..\\config.json"); },
       "Audio file not found: recordings\\..\\config.json"},
      {"audio: absolute", [&] { return get_recording_audio((config_dir() / "recordings/ok.wav").string()); },
       "Audio file not found: " + (config_dir() / "recordings/ok.wav").string()},
      {"audio: symbolic link", [] { return get_recording_audio("recordings/link.wav"); },
       "Audio file not found: recordings/link.wav"},
      {"audio: screenshot folder", [] { return get_recording_audio("screenshots/ok.png"); },
       "Audio file not found: screenshots/ok.png"},
      {"screenshot: config.json", [] { return get_screenshot_image("config.json"); },
       "Screenshot not found: config.json"},
      {"screenshot: linked folder", [] { return get_screenshot_image("screenshots/linked/secret.wav"); },
       "Screenshot not found: screenshots/linked/secret.wav"},
      {"agent run: dot-dot", [] { return get_agent_run("../config"); }, "Invalid Agent run id"},
      {"agent run: separator", [] { return get_agent_run("run_a/b"); }, "Invalid Agent run id"},
  };
  for (const auto& c : cases) {
    auto result = c.call();
    // Stops at the first path that is let through, since error() may only be read from a failed
    // result.
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.expected_error) << c.name;
  }
  // The counterpart to the refusals: plain relative paths in the right folders are still read, so
  // the cases above did not pass because the readers refuse everything.
  EXPECT_EQ(get_recording_audio("recordings/ok.wav").value(), "RIFF");
  EXPECT_EQ(get_screenshot_image("screenshots/ok.png").value(), "PNG");

  // Saving with an agent run id that would leave its folder is refused.
  TranscriptionSaveRequest args;
  args.text = "x";
  args.agent_run_id = "../config";
  EXPECT_EQ(run(save_transcription(std::move(args))).error(), "Invalid agent run id");
}

TEST_F(HistoryCommands, EmptyFileIsNoBytes) {
  write_text(config_dir() / "recordings" / "empty.wav", "");
  // An empty recording is a success with an empty string, distinct from the error for a missing
  // one.
  EXPECT_EQ(get_recording_audio("recordings/empty.wav").value(), "");
}

TEST_F(HistoryCommands, AgentRunIsReadByTheRecordReader) {
  // The expected answer, which also serves to build the stored file. Inside this test the name
  // hides the helper run.
  const std::string run =
      R"({"run_id":"run_1","created_at":"t","model":"m","provider":"p","iterations":1,)"
      R"("usage":{"input_tokens":1,"output_tokens":2,"cache_read_tokens":0,"tool_calls":0,"tool_duration_ms":0,"llm_calls":1,"retries":0},)"
      R"("messages":[{"role":"user","images":["a.png"]}]})";
  // substr(1) drops the opening brace so that an unknown field can go in front. The answer must
  // equal the text without it: the reader keeps the fields it knows, in this order, and drops the
  // rest.
  write_text(config_dir() / "agent_runs" / "run_1.json", R"({"unknown":[1],)" + run.substr(1));
  EXPECT_EQ(get_agent_run("run_1").value(), run);
  write_text(config_dir() / "agent_runs" / "run_bad.json", R"({"run_id":"run_bad"})");
  // The file's text is 20 characters long, and the missing field is reported at its closing brace,
  // column 20.
  EXPECT_EQ(get_agent_run("run_bad").error(), "Agent 链路记录格式错误: missing field `created_at` at line 1 column 20");

  // A link, as the run's file or as the folder, is never followed to the file it names.
  write_text(config_dir() / "config.json", R"({"api_key":"sk-secret"})");
  fs::create_symlink(config_dir() / "config.json", config_dir() / "agent_runs" / "run_linked.json");
  EXPECT_EQ(get_agent_run("run_linked").error(), "无法读取 Agent 链路记录: Too many levels of symbolic links (os error 40)");
  // run_1.json itself is unchanged and was read above, so the failure can only come from its
  // folder now being a link.
  fs::rename(config_dir() / "agent_runs", config_dir() / "runs_elsewhere");
  fs::create_symlink(config_dir() / "runs_elsewhere", config_dir() / "agent_runs");
  EXPECT_THAT(get_agent_run("run_1").error(), ::testing::StartsWith("无法读取 Agent 链路记录: "));
}

TEST_F(HistoryCommands, ClearRunsOnlyWhenAdmittedAndHoldsTheFlagWhileItRuns) {
  write_store({"1.0", {record("a")}});
  // A refusal is passed in where the guard would be; the command turns it into a message for the
  // user and, as the count below shows, deletes nothing.
  EXPECT_EQ(run(clear_transcriptions(std::unexpected(MaintenanceRefusal::busy))).error(),
            "录音或转写进行中，完成后再清理历史记录");
  EXPECT_EQ(run(clear_transcriptions(std::unexpected(MaintenanceRefusal::already_active))).error(),
            "历史记录正在清理，请稍候");
  EXPECT_EQ(stored().records.size(), 1u);

  auto flag = std::make_shared<config::Flag>(true);  // raised by the admission
  EXPECT_EQ(run(clear_transcriptions(RecordingMaintenanceGuard(flag))).value(),
            R"({"partial_success":false,"failed_scopes":[]})");
  // The command took the guard over, and the flag is down again once it has ended, so a later
  // recording or clearing is not held back by it.
  EXPECT_FALSE(flag->load());
  EXPECT_TRUE(stored().records.empty());
}

}  // namespace
}  // namespace orvane::history
