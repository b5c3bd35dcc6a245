// The stored conversation on a temporary configuration folder: the repairs
// older files get on load, what is and is not rewritten, an unreadable file
// kept aside instead of being overwritten, and saves that a concurrent load
// or a failed write cannot undo.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <chrono>
#include <fstream>
#include <thread>

#include "chat/records_json.h"
#include "chat/session_store.h"
#include "chat/stored_session_repairs.h"
#include "core/atomic_file_faults.h"
#include "log/log.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::chat {
namespace {

namespace fs = std::filesystem;
using orvane::json::Value;

// Memory-backed where the machine has it: the race below syncs files thousands of times.
std::filesystem::path fast_temp_parent() {
  return std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
}

struct SessionStore : ::testing::Test {
  // The store works out this path itself from the configuration folder; the tests use the same
  // function to look at the file directly.
  fs::path file() const { return chat_session_file(dir.path()); }
  // Another writer's file, once the store's own saves are written.
  void put(const std::string& text) {
    // A save still queued could otherwise land after this text and replace it.
    store.wait_for_saves();
    // Loading does not create the folder, so the first file of a test has to bring it along.
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  // The file once the saves made so far are written.
  std::string saved_text() {
    store.wait_for_saves();
    return test::read_file(file());
  }
  Value stored() { return Value::parse(saved_text()); }
  // A save replaces the file by putting a new one under its name, so an unchanged inode number
  // means that nothing was rewritten, even with equal bytes.
  std::int64_t inode() const {
    struct stat info {};
    ::stat(file().c_str(), &info);
    return static_cast<std::int64_t>(info.st_ino);
  }
  // Directory order is unspecified, hence the sort. Temporary files are listed too, which lets a
  // test prove that none stayed behind.
  std::vector<std::string> folder_names() {
    store.wait_for_saves();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file().parent_path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static ChatMessage text_message(std::string id, std::string text) {
    return ChatMessage{std::move(id), ChatRole::user, {TextBlock{std::move(text)}}, std::nullopt, std::nullopt, 1,
                       std::nullopt, std::nullopt};
  }

  // Declared before the store and so destroyed after it: the folder outlives the store that writes
  // to it. The clock comes before the store for the same reason, as the store is built from it.
  test::TempDir dir{fast_temp_parent()};
  // Moves only when a test advances it, so creation times and the numbers in the names of kept
  // files can be written out exactly.
  core::ManualClock clock{std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'000))};
  ChatSessionStore store{clock};
};

// Holds a value in each place that redaction covers: two query parameters, a header and a body.
// The path and the fragment have to survive.
constexpr const char* kHttpSession = R"({"session_id":"s","created_at":1,"updated_at":2,"messages":[
  {"id":"m","role":"assistant","timestamp":3,"content":[{"type":"tool_use","id":"c","name":"http_request",
   "input":{"method":"GET","url":"https://api.example.com/v1/x?a=1&b=2#top","headers":{"Authorization":"Bearer k"},"body":"secret"}}]}]})";

TEST_F(SessionStore, WithoutAFileEveryLoadIsANewEmptySessionAndNothingIsWritten) {
  const ChatSession first = store.load_current_chat_session(dir.path());
  const ChatSession second = store.load_current_chat_session(dir.path());
  // An empty session made by a load is not remembered, so each load gives a new id.
  EXPECT_NE(first.session_id, second.session_id);
  EXPECT_EQ(first.session_id.size(), 36u);
  EXPECT_EQ(first.created_at, 1'700'000'000'000);
  EXPECT_EQ(first.updated_at, first.created_at);
  EXPECT_TRUE(first.messages.empty());
  EXPECT_FALSE(fs::exists(dir / "chat_sessions"));
  // Deleting a file that does not exist counts as success.
  EXPECT_TRUE(store.delete_chat_session_file(dir.path()));
}

// A stored file of every kind of block, read at a cold start straight into
// the records, gives what its JSON tree gives, is not rewritten, and saves
// back byte for byte.
TEST_F(SessionStore, AStoredFileLoadsAsItsTreeDoesAndSavesBackByteForByte) {
  const std::string fixture = test::read_file(test::fixture_path("chat/current.json"));
  put(fixture);
  const std::int64_t before = inode();
  // A separate store has no memory of earlier saves, so this load has to read the file.
  const ChatSession loaded = ChatSessionStore(clock).load_current_chat_session(dir.path());
  // The tree is parsed and converted on its own here, which checks the direct reader against a
  // second route to the same records.
  EXPECT_EQ(loaded, orvane::json::read_value<ChatSession>(Value::parse(fixture)).value());
  EXPECT_EQ(loaded.messages.size(), 3u);
  EXPECT_EQ(inode(), before);
  ASSERT_TRUE(store.persist_chat_session(dir.path(), loaded));
  EXPECT_EQ(saved_text(), fixture);
}

TEST_F(SessionStore, StoredHttpInputsAreRedactedOnceAndTheFileIsNotRewrittenAgain) {
  put(kHttpSession);
  const ChatSession loaded = store.load_current_chat_session(dir.path());
  const auto& call = std::get<ToolUseBlock>(loaded.messages.at(0).content.at(0));
  // Parameter names stay and each value becomes "[redacted]" with its brackets percent-encoded, so
  // a=1 turns into a=%5Bredacted%5D. All headers give way to one marker, and the body to a fixed
  // text.
  EXPECT_EQ(call.input, Value::parse(R"({"method":"GET","url":"https://api.example.com/v1/x?a=%5Bredacted%5D&b=%5Bredacted%5D#top",
    "headers":{"sensitive_values_redacted":true},"body":"[redacted from Chat history]"})"));
  // The load also wrote the cleaned session back, so the file holds the same input as the records.
  EXPECT_EQ(stored()["messages"][0]["content"][0]["input"], call.input);
  const std::string text = test::read_file(file());
  // Pins the layout: two spaces of indentation, keys in alphabetical order and no newline at the
  // end.
  EXPECT_TRUE(text.starts_with("{\n  \"created_at\": 1,\n  \"messages\": [\n")) << text;
  EXPECT_NE(text.back(), '\n');

  // Already redacted: the load finds nothing to change and leaves the file as it is.
  const auto before = inode();
  EXPECT_EQ(store.load_current_chat_session(dir.path()), loaded);
  EXPECT_EQ(inode(), before);
}

TEST_F(SessionStore, RetiredSearchCallsGoWithTheirResultsEmptiedMessagesAndTheCheckpoint) {
  put(R"({"session_id":"s","created_at":1,"updated_at":2,"pending_destructive_confirmation":{"x":1},"keep":true,
    "context_checkpoint":{"covered_through_message_id":"a","replacement_history":[],"created_at":1},"messages":[
    {"id":"u","role":"user","timestamp":1,"content":[{"type":"text","text":"find"}]},
    {"id":"a","role":"assistant","timestamp":2,"content":[{"type":"tool_use","id":"c1","name":"search_transcriptions","input":{}}]},
    {"id":"r","role":"user","timestamp":3,"content":[{"type":"tool_result","tool_use_id":"c1","content":"hits"}]},
    {"id":"e","role":"assistant","timestamp":4,"content":[]}]})");
  // Message "a" holds only the retired call c1 and "r" only its result, so both are empty once
  // those go. "e" was empty from the start. That leaves "u".
  const ChatSession loaded = store.load_current_chat_session(dir.path());
  ASSERT_EQ(loaded.messages.size(), 1u);
  EXPECT_EQ(loaded.messages[0].id, "u");
  // The checkpoint covered the conversation up to "a", which is gone.
  EXPECT_FALSE(loaded.context_checkpoint);
  // An unknown top-level key is carried along in extra, while the old confirmation key is dropped.
  EXPECT_EQ(loaded.extra, (std::map<std::string, Value>{{"keep", true}}));
  EXPECT_FALSE(stored().contains("pending_destructive_confirmation"));
  // An absent checkpoint is written as null; the key itself stays in the file.
  EXPECT_TRUE(stored()["context_checkpoint"].is_null());

  // A save cleans the same way, and leaves the session passed in as it was.
  ChatSession with_call = loaded;
  with_call.messages.push_back(ChatMessage{"a2", ChatRole::assistant,
                                           {ToolUseBlock{"c2", "search_transcriptions", Value::object(), std::nullopt}},
                                           std::nullopt, std::nullopt, 5, std::nullopt, std::nullopt});
  with_call.extra["pending_destructive_confirmation"] = 1;
  ASSERT_TRUE(store.persist_chat_session(dir.path(), with_call));
  // The caller still has both messages. The cleaning shows only in the file, which holds one.
  EXPECT_EQ(with_call.messages.size(), 2u);
  EXPECT_EQ(stored()["messages"].size(), 1u);
  EXPECT_FALSE(stored().contains("pending_destructive_confirmation"));
}

TEST_F(SessionStore, AnUnreadableFileIsKeptAsideBeforeTheNextSaveAndOnlyTheNewestThreeStay) {
  // Has to exist before the first load, as it collects the log lines that are checked after the
  // loop.
  log::Capture capture;
  for (int round = 0; round < 4; ++round) {
    put("{\"session_id\": broken " + std::to_string(round));
    const ChatSession fallback = store.load_current_chat_session(dir.path());
    EXPECT_TRUE(fallback.messages.empty());
    EXPECT_EQ(test::read_file(file()).substr(0, 22), "{\"session_id\": broken ");  // untouched by the load
    // The kept copy is named after the time of the save, not of the load. The four rounds save at
    // 010, 020, 030 and 040, and the fourth save pushes out 010.
    clock.advance(std::chrono::milliseconds(10));
    ASSERT_TRUE(store.persist_chat_session(dir.path(), fallback));
  }
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"current.json", "current.json.unreadable-1700000000020",
                                                      "current.json.unreadable-1700000000030",
                                                      "current.json.unreadable-1700000000040"}));
  // Round 3 was the last, so the newest copy holds its text.
  EXPECT_EQ(test::read_file(dir / "chat_sessions" / "current.json.unreadable-1700000000040"),
            "{\"session_id\": broken 3");
  const auto messages = capture.messages();
  EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                         [&](const std::string& m) {
                           // The text between the prefix and the path comes from the JSON parser
                           // and is deliberately left open.
                           return m.starts_with("[Chat] Failed to parse current.json; falling back to empty session: ") &&
                                  m.ends_with(" (path: " + file().string() + ")");
                         }),
            messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "[Chat] Kept unreadable current.json aside as " +
                          (dir / "chat_sessions" / "current.json.unreadable-1700000000040").string()),
            messages.end());

  // A file that parses but is no session is kept aside too.
  put(R"({"session_id":"s","created_at":1,"updated_at":2,"messages":[{"id":"m","role":"user","timestamp":1,"content":[{"type":"tool"}]}]})");
  // The JSON itself is well formed here; the load gives up one step later, when the content block
  // has to become a record.
  store.load_current_chat_session(dir.path());
  ASSERT_TRUE(store.persist_chat_session(dir.path(), new_chat_session(clock)));
  EXPECT_EQ(folder_names().size(), 4u);
  EXPECT_EQ(folder_names()[3], "current.json.unreadable-1700000000040");
  EXPECT_TRUE(fs::exists(dir / "chat_sessions" / "current.json.unreadable-1700000000040"));
}

TEST_F(SessionStore, ALoadRacingASaveNeverBringsBackTheOlderFile) {
  ChatSession newer = new_chat_session(clock);
  newer.messages.push_back(text_message("n", "newer"));
  // The newer session has nothing to redact, so its plain serialisation is what the file must hold
  // after each round.
  const std::string newer_text = orvane::json::write_pretty(orvane::json::write_value(newer));
  // The outcome depends on how the two threads interleave, so one round would prove little.
  for (int round = 0; round < 1000; ++round) {
    put(kHttpSession);  // its load writes a redacted copy back
    // Releases both threads together, so the load's write-back and the save overlap as often as
    // possible.
    std::barrier start(2);
    std::thread loader([&] {
      start.arrive_and_wait();
      store.load_current_chat_session(dir.path());
    });
    start.arrive_and_wait();
    ASSERT_TRUE(store.persist_chat_session(dir.path(), newer));
    // The loader must be done before the file is read, since its write-back may come after the
    // save returned. A redacted copy on disk at this point would mean that the older conversation
    // had won.
    loader.join();
    ASSERT_EQ(saved_text(), newer_text) << "round " << round;
  }
}

// The file as the whole cleaned session written at once gives it.
std::string whole_file_text(const ChatSession& session) {
  // Builds the expected bytes from the complete session in one pass: drop the old confirmation,
  // remove retired calls, redact inputs, then print. The tests compare this with what the store
  // writes piece by piece; the cleaning rules themselves are checked above.
  Value value = orvane::json::write_value(session);
  drop_pending_destructive_confirmation(value);
  sanitize_chat_session(value);
  redact_stored_tool_inputs(value);
  return orvane::json::write_pretty(value);
}

TEST_F(SessionStore, AFailedWriteLeavesThePreviousFileWholeAndNoTemporaryFile) {
  ChatSession session = new_chat_session(clock);
  session.messages.push_back(text_message("m", "kept"));
  ASSERT_TRUE(store.persist_chat_session(dir.path(), session));
  const std::string before = test::read_file(file());
  session.messages.push_back(text_message("m2", "lost"));
  // Each step of the atomic write has its own message, so the prefix tells which one failed.
  const std::pair<core::AtomicWriteStep, const char*> steps[] = {
      {core::AtomicWriteStep::write, "写入会话临时文件失败: "},
      {core::AtomicWriteStep::sync, "同步会话临时文件失败: "},
      {core::AtomicWriteStep::replace, "替换 current.json 失败: "},
  };
  for (const auto& [step, prefix] : steps) {
    // Lasts for one turn of the loop, so each step is tested alone and the next turn starts
    // without a fault.
    core::ScopedAtomicWriteFault fault(step);
    auto saved = store.persist_chat_session(dir.path(), session);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with(prefix)) << saved.error();
    EXPECT_EQ(test::read_file(file()), before);
    // The staged copy has to be removed after a failure at any of the three steps, also when it
    // was already complete and only the replace failed.
    EXPECT_EQ(folder_names(), std::vector<std::string>{"current.json"});
    EXPECT_EQ(store.load_current_chat_session(dir.path()).messages.size(), 1u);  // the file's, not the failed save's
  }
}

TEST_F(SessionStore, AFailedQueuedWriteIsReportedToItsOwnSaveAndLeavesThePreviousFile) {
  ChatSessionBaseline baseline;
  ChatSession session = store.load_current_chat_session(dir.path(), &baseline);
  session.messages.push_back(text_message("m", "kept"));
  // Waiting on the result makes this a finished write, so the bytes read next are a sound
  // reference for the failure below.
  ASSERT_TRUE(store.queue_chat_session_save(dir.path(), session, baseline).get());
  const std::string before = saved_text();
  // A copy, so that session goes on describing what is on disk while the failing save carries one
  // message more.
  ChatSession failed = session;
  failed.messages.push_back(text_message("m2", "never on disk"));
  {
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::sync);
    // The result is fetched while the fault is still in scope. The write may run after the call
    // returns, and leaving the block earlier could let it succeed.
    auto saved = store.queue_chat_session_save(dir.path(), failed, baseline).get();
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("同步会话临时文件失败: ")) << saved.error();
    EXPECT_EQ(saved_text(), before);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"current.json"});
  }
  // A load gives the file, not the failed save; the next save says how it went itself.
  EXPECT_EQ(store.load_current_chat_session(dir.path(), &baseline), session);
  // The load above filled the baseline again from the stored state, so this save does not build on
  // the one that failed.
  session.messages.push_back(text_message("m3", "next"));
  ASSERT_TRUE(store.queue_chat_session_save(dir.path(), session, baseline).get());
  EXPECT_EQ(test::read_file(file()), whole_file_text(session));  // written before its result came
}

TEST_F(SessionStore, SavesThatRewriteOnlyChangedMessagesWriteTheWholeSessionsBytes) {
  ChatSession session = new_chat_session(clock);
  // One extra key has to vanish and the other to stay, with nested values, so both cases go
  // through the piecewise writer.
  session.extra = {{"pending_destructive_confirmation", Value::parse(R"({"x":1})")}, {"keep", Value::parse(R"({"a":[1,{}]})")}};
  // Line breaks, quotes, tabs and Chinese text here and in m1 have to be escaped just as the
  // whole-session writer does it.
  session.context_checkpoint = ChatContextCheckpoint{"m1", {Value::parse(R"({"role":"user","content":"摘要\n下一行"})")}, 5, "openai"};
  session.messages.push_back(text_message("m1", "第一行\n第二行 \"quoted\" \t tab"));
  session.messages.push_back(ChatMessage{
      "m2", ChatRole::assistant,
      {ReasoningBlock{"thinking", Value::parse(R"({"gemini":{"thoughtSignature":"s"}})")},
       ToolUseBlock{"c1", "http_request",
                    Value::parse(R"({"method":"GET","url":"https://x.test/a?k=secret","headers":{"Authorization":"Bearer k"}})"),
                    std::nullopt},
       ToolUseBlock{"c2", "read_file", Value::object(), std::nullopt}},
      "openai", "gpt-5", 2, TokenUsage{1, 2, 3, std::nullopt, 0.0042, std::nullopt, 7}, std::nullopt});
  session.messages.push_back(ChatMessage{
      "m3", ChatRole::user,
      {ToolResultBlock{"c1", Value("ok"), std::nullopt}, ToolResultBlock{"c2", Value::array(), true},
       ImageBlock{Base64ImageSource{"image/png", "AAAA"}}},
      std::nullopt, std::nullopt, 3, std::nullopt, std::nullopt});
  session.messages.push_back(ChatMessage{"m4", ChatRole::assistant, {}, std::nullopt, std::nullopt, 4, std::nullopt, "failed"});

  // The same second store serves all steps. It remembers its previous load, so it also has to
  // notice that the file has changed each time.
  ChatSessionStore fresh{clock};
  // Saves, then compares the bytes with a full write and the store's memory with a real read. The
  // trace names the step, as the failing line is the same for all of them.
  const auto saved_as_whole = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(store.persist_chat_session(dir.path(), session));
    EXPECT_EQ(saved_text(), whole_file_text(session));
    // What this store remembers is what a store reading the file gets.
    EXPECT_EQ(store.load_current_chat_session(dir.path()), fresh.load_current_chat_session(dir.path()));
  };
  saved_as_whole("first save");
  session.messages.push_back(text_message("m5", "appended"));
  session.updated_at += 1;
  saved_as_whole("one message more");
  std::get<TextBlock>(session.messages[0].content[0]).text = "changed in place";
  // Index 3 is m4, so m5 moves from place 4 to place 3 without changing. Together with the edit of
  // m1, this save mixes a changed, a removed and a shifted message.
  session.messages.erase(session.messages.begin() + 3);
  session.context_checkpoint.reset();
  saved_as_whole("one changed, one removed");
  // With no messages left, the array has to come out in its empty form, without remains of the
  // earlier pieces.
  session.messages.clear();
  saved_as_whole("none left");
}

TEST_F(SessionStore, AFileReplacedBehindTheStoresBackIsReadAgain) {
  ChatSession session = new_chat_session(clock);
  session.messages.push_back(text_message("m", "mine"));
  ASSERT_TRUE(store.persist_chat_session(dir.path(), session));
  // Makes sure that the store holds its own version in memory before the file changes underneath
  // it.
  ASSERT_EQ(store.load_current_chat_session(dir.path()), session);

  ChatSession other = session;
  std::get<TextBlock>(other.messages[0].content[0]).text = "theirs";
  // Both stores write the same path, so this one has to be finished first or its late write could
  // replace the other's.
  store.wait_for_saves();
  ChatSessionStore elsewhere{clock};
  ASSERT_TRUE(elsewhere.persist_chat_session(dir.path(), other));
  elsewhere.wait_for_saves();
  EXPECT_EQ(store.load_current_chat_session(dir.path()), other);

  // The next save writes the message that the other writer changed.
  session.messages.push_back(text_message("m2", "next"));
  // session still says "mine" where the file says "theirs". A save that trusted its memory of the
  // last write would take m as unchanged and leave the other text in place.
  ASSERT_TRUE(store.persist_chat_session(dir.path(), session));
  EXPECT_EQ(saved_text(), whole_file_text(session));
}

TEST_F(SessionStore, DeleteRemovesTheFileAndKeepsTheFolder) {
  ASSERT_TRUE(store.persist_chat_session(dir.path(), new_chat_session(clock)));
  ASSERT_TRUE(store.delete_chat_session_file(dir.path()));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(fs::is_directory(file().parent_path()));
  // The second delete finds no file and still succeeds.
  EXPECT_TRUE(store.delete_chat_session_file(dir.path()));
}

// The chat turn's saves: queued behind the turn, compared only past its baseline.
TEST_F(SessionStore, QueuedSavesLandInTheirOrderAndWhatCameAfterThemComesAfter) {
  ChatSessionBaseline baseline;
  ChatSession session = store.load_current_chat_session(dir.path(), &baseline);
  std::vector<PendingChatSessionSave> pending;
  for (int i = 0; i < 50; ++i) {
    session.messages.push_back(text_message("m" + std::to_string(i), std::string(2000, 'x')));
    // The results are collected without waiting, so up to 50 saves can be under way at once.
    pending.push_back(store.queue_chat_session_save(dir.path(), session, baseline));
    ASSERT_EQ(store.load_current_chat_session(dir.path()), session);  // the newest save, at once
    // Read without waiting for the saves, on purpose: each write replaces the file in one step, so
    // a reader in between finds no file or a complete one.
    const std::string on_disk = test::read_file(file());
    ASSERT_TRUE(on_disk.empty() || Value::parse(on_disk).is_object()) << "a whole file or none, round " << i;
  }
  // Each save's result comes once its own messages are on disk, a later save's write carrying them or not.
  pending.back().wait();
  // The last save was queued after all the others, so once it is done the file has all 50
  // messages.
  EXPECT_EQ(test::read_file(file()), whole_file_text(session));
  for (const auto& save : pending) EXPECT_TRUE(save.get());

  // A delete after queued saves is not undone by them; a save after it writes again.
  session.messages.push_back(text_message("last", "queued"));
  auto before_delete = store.queue_chat_session_save(dir.path(), session, baseline);
  ASSERT_TRUE(store.delete_chat_session_file(dir.path()));
  // A zero timeout only asks for the state: the queued save must already be settled when the
  // delete returns, not left to run afterwards.
  EXPECT_TRUE(before_delete.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
  store.wait_for_saves();
  // Checked after the queue has drained, as a late write would bring the file back.
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(store.load_current_chat_session(dir.path()).messages.empty());
  // The baseline comes from before the delete and covers messages that are no longer on disk. The
  // save must still write all 51 and not only what is new.
  ASSERT_TRUE(store.queue_chat_session_save(dir.path(), session, baseline).get());
  EXPECT_EQ(saved_text(), whole_file_text(session));
}

TEST_F(SessionStore, ABaselineSparesOnlyTheMessagesItStillVouchesFor) {
  ChatSession seed = new_chat_session(clock);
  for (int i = 0; i < 600; ++i) seed.messages.push_back(text_message("m" + std::to_string(i), "text " + std::to_string(i)));
  ASSERT_TRUE(store.persist_chat_session(dir.path(), seed));

  ChatSessionBaseline baseline;
  ChatSession session = store.load_current_chat_session(dir.path(), &baseline);
  // After a load the whole session counts as unchanged, which lets the next save look only at what
  // follows message 599.
  EXPECT_EQ(baseline.unchanged_messages, 600u);
  session.messages.push_back(text_message("new", "appended"));
  ASSERT_TRUE(store.queue_chat_session_save(dir.path(), session, baseline).get());
  EXPECT_EQ(saved_text(), whole_file_text(session));

  // The owner changed an early message and said so.
  std::get<TextBlock>(session.messages[3].content[0]).text = "repaired";
  // The baseline cannot see edits. Whoever changes a message below the count has to lower it, or
  // the save may skip that message; index 3 lies far below 600, and zero makes the save compare
  // everything.
  baseline.unchanged_messages = 0;
  ASSERT_TRUE(store.queue_chat_session_save(dir.path(), session, baseline).get());
  EXPECT_EQ(saved_text(), whole_file_text(session));

  // Another save came in between: the baseline is no longer the store's, and
  // an early change is written although the baseline covers it.
  ASSERT_TRUE(store.persist_chat_session(dir.path(), session));
  std::get<TextBlock>(session.messages[300].content[0]).text = "changed after another save";
  // Removing index 10 moves all later messages down by one, so places below the old count no
  // longer match what was stored there.
  session.messages.erase(session.messages.begin() + 10);
  ASSERT_TRUE(store.queue_chat_session_save(dir.path(), session, baseline).get());
  EXPECT_EQ(saved_text(), whole_file_text(session));
  // Reads the file without the first store's memory, which proves that the early edit and the
  // removal reached the disk.
  ChatSessionStore fresh{clock};
  EXPECT_EQ(fresh.load_current_chat_session(dir.path()), session);
}

TEST_F(SessionStore, ASessionGivenBackIsTheNextLoadAsTheFileHoldsIt) {
  ChatSessionBaseline baseline;
  ChatSession session = store.load_current_chat_session(dir.path(), &baseline);
  session.messages.push_back(text_message("u", "fetch it"));
  session.messages.push_back(ChatMessage{
      "a", ChatRole::assistant,
      {ToolUseBlock{"c", "http_request",
                    Value::parse(R"({"method":"GET","url":"https://x.test/?k=secret","headers":{"Authorization":"Bearer k"}})"),
                    std::nullopt}},
      std::nullopt, std::nullopt, 2, std::nullopt, std::nullopt});
  ASSERT_TRUE(store.queue_chat_session_save(dir.path(), session, baseline).get());
  // Hands the finished session back so that the next load need not read the file. It has to match
  // what the baseline says was saved.
  store.keep_for_next_load(dir.path(), session, baseline);
  store.wait_for_saves();
  ChatSessionStore fresh{clock};
  const ChatSession from_file = fresh.load_current_chat_session(dir.path());
  EXPECT_NE(from_file, session);  // its secrets are not in the file
  // The session handed in still had the key and the header value. The load must give the redacted
  // form, or its result would depend on whether the store had been restarted.
  EXPECT_EQ(store.load_current_chat_session(dir.path()), from_file);

  // Given back after a change it was not saved with: dropped.
  session.messages.push_back(text_message("later", "not saved"));
  // Claims that all three messages are unchanged, although "later" was in no save. The store must
  // not take the count at its word, and the next load still gives the two messages of the file.
  baseline.unchanged_messages = session.messages.size();
  store.keep_for_next_load(dir.path(), session, baseline);
  EXPECT_EQ(store.load_current_chat_session(dir.path()), from_file);
}

// A process killed while it saves leaves its staged copy of the whole
// conversation; the next start removes it, and the older copies' names of
// earlier versions, and keeps everything else.
TEST_F(SessionStore, ASaveKilledMidWayLeavesNothingStagedAfterTheNextStart) {
  ChatSession big = new_chat_session(clock);
  // About four million characters, so a save spends enough time on its staged copy for the kill to
  // land in the middle.
  for (int index = 0; index < 400; ++index) big.messages.push_back(text_message(std::to_string(index), std::string(10'000, 'x')));
  ASSERT_TRUE(store.persist_chat_session(dir.path(), big));
  const fs::path folder = file().parent_path();
  // Lists the folder directly and does not wait for this store's saves, because the writer being
  // watched is another process.
  const auto staged = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename();
      if (name != "current.json") found.push_back(name);
    }
    return found;
  };
  std::vector<std::string> left;
  // A kill may also land just after the replace, when nothing is staged, so the attempt is
  // repeated until a copy stays behind.
  for (int attempt = 0; attempt < 50 && left.empty(); ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only the forking thread exists in the child, so it builds its own store and does not rely
      // on the state copied from the parent's.
      ChatSessionStore saver;
      // Loops until it is killed, so the child never returns into the test runner.
      for (;;) (void)saver.persist_chat_session(dir.path(), big);
    }
    // Bounds the wait in case the child never gets as far as staging a file.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (staged().empty() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Looked up again once the child is gone, since the name seen in the loop may have been moved
    // into place before the kill arrived.
    left = staged();
  }
  ASSERT_FALSE(left.empty()) << "no kill landed while a save was staged";
  ASSERT_TRUE(left.front().starts_with(".current.") && left.front().ends_with(".tmp")) << left.front();
  std::ofstream(folder / ".tmpAb12Cd") << "an earlier version's staged save";
  // Has as many characters after ".tmp" as the name above, so length alone cannot tell the two
  // apart; the hyphen does.
  std::ofstream(folder / ".tmp-notes") << "not a staged save";

  // Counts the copies left by the kill and the one older name. The notes file is not counted and
  // stays.
  EXPECT_EQ(remove_stale_chat_session_temp_files(dir.path()), left.size() + 1);
  EXPECT_EQ(folder_names(), (std::vector<std::string>{".tmp-notes", "current.json"}));
  // The kill came before the replace, so current.json is still a complete earlier save with all
  // 400 messages.
  EXPECT_EQ(store.load_current_chat_session(dir.path()).messages.size(), big.messages.size());
}

}  // namespace
}  // namespace orvane::chat
