// The pieces a chat turn runs between model requests: transcript repair,
// stored messages to the request list and the history prompt, titles, the
// repeat guard, and the cancellation exit's order of save and event.
#include <gtest/gtest.h>

#include <fstream>

#include "agent/tool_titles.h"
#include "chat/events.h"
#include "chat/loop_guard.h"
#include "chat/records_json.h"
#include "chat/session_store.h"
#include "chat/to_wire.h"
#include "chat/tool_titles.h"
#include "chat/transcript_repair.h"
#include "chat/turn_events.h"
#include "core/text.h"
#include "core/atomic_file_faults.h"
#include "core/events.h"
#include "log/log.h"
#include "net/model_failure.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::chat {
namespace {

using orvane::json::Value;
namespace fs = std::filesystem;

// The fields are filled by position, so this line depends on their order in ChatMessage. The
// optional ones stay empty, which leaves messages that differ only in id, role and content.
ChatMessage message(std::string id, ChatRole role, std::vector<ContentBlock> content) {
  return ChatMessage{std::move(id), role, std::move(content), std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt};
}
// The id is what links a call to its result; tool name and arguments are fixed because the repair
// tests look only at ids.
ContentBlock call(std::string id) { return ToolUseBlock{std::move(id), "read_file", Value::object(), std::nullopt}; }
// Leaves the error flag unset, so shape() prints a stored answer without the "!" that marks a
// filled-in one.
ContentBlock result(std::string id) { return ToolResultBlock{std::move(id), "ok", std::nullopt}; }
ContentBlock text(std::string t) { return TextBlock{std::move(t)}; }

// A compact picture of a transcript: role letter and block kinds with ids.
std::string shape(const std::vector<ChatMessage>& messages) {
  // A user message with one text followed by an assistant message with one call gives "U(text:hi
  // )A(call:c )". Each block ends in a space, and a reasoning block prints nothing.
  std::string out;
  for (const auto& m : messages) {
    out += m.role == ChatRole::user ? "U(" : "A(";
    for (const auto& block : m.content) {
      if (const auto* c = std::get_if<ToolUseBlock>(&block)) out += "call:" + c->id + " ";
      // The flag is an optional, so "!" appears when it is set at all, whichever value it holds.
      if (const auto* r = std::get_if<ToolResultBlock>(&block)) out += "result:" + r->tool_use_id + (r->is_error ? "! " : " ");
      if (const auto* t = std::get_if<TextBlock>(&block)) out += "text:" + t->text + " ";
      // Images print without their source, so stored data and a file path look alike in the
      // picture.
      if (std::holds_alternative<ImageBlock>(block)) out += "image ";
    }
    out += ")";
  }
  return out;
}

// The repair keeps one rule: the calls of an assistant message are answered in the user message
// right after it, and a result without such a call is removed.
TEST(TranscriptRepair, UnansweredCallsOrphanResultsAndEmptyMessages) {
  struct Case {
    const char* name;
    std::vector<ChatMessage> messages;
    const char* repaired;
    // How many log lines the repair may write for the case.
    std::size_t warnings;
  };
  std::vector<Case> cases;
  // c1 has its answer, so only c2 gets a placeholder. It is appended to the existing user message
  // after the real result, not put into a message of its own.
  cases.push_back({"two calls, one answer",
                   {message("a", ChatRole::assistant, {call("c1"), call("c2")}), message("u", ChatRole::user, {result("c1")}),
                    message("a2", ChatRole::assistant, {text("x")})},
                   "A(call:c1 call:c2 )U(result:c1 result:c2! )A(text:x )", 1});
  // With no message after the call, the repair has to add a user message to hold the placeholder.
  cases.push_back({"call as last message", {message("a", ChatRole::assistant, {call("c1")})}, "A(call:c1 )U(result:c1! )", 1});
  // The new user message goes between the two assistant messages, because an answer must directly
  // follow its call.
  cases.push_back({"two assistant messages",
                   {message("a", ChatRole::assistant, {call("c1")}), message("b", ChatRole::assistant, {text("y")})},
                   "A(call:c1 )U(result:c1! )A(text:y )", 1});
  // Dropping the only block leaves the second message empty, so the message goes too. The two
  // warnings are one for the id and one for the total.
  cases.push_back({"orphan results vanish",
                   {message("u0", ChatRole::user, {text("hi")}), message("u", ChatRole::user, {result("ghost")})},
                   "U(text:hi )", 2});
  // Both calls carry the same id, yet two placeholders are expected: the repair answers calls one
  // by one rather than once per distinct id. Only one warning is written for them.
  cases.push_back({"repeated unanswered ids", {message("a", ChatRole::assistant, {call("c"), call("c")})},
                   "A(call:c call:c )U(result:c! result:c! )", 1});
  cases.push_back({"well formed",
                   {message("u", ChatRole::user, {text("hi")}), message("a", ChatRole::assistant, {call("c")}),
                    message("r", ChatRole::user, {result("c")})},
                   "U(text:hi )A(call:c )U(result:c )", 0});
  // Removal of an empty message is not logged, but it still has to be reported as a change through
  // the return value.
  cases.push_back({"empty message removed",
                   {message("u", ChatRole::user, {text("hi")}), message("a", ChatRole::assistant, {})}, "U(text:hi )", 0});
  for (auto& c : cases) {
    // Created anew for each case, so the count below starts from zero.
    log::Capture capture;
    // The repair edits the messages in place, so the picture for comparison must be taken first.
    const std::string before = shape(c.messages);
    const bool changed = repair_chat_transcript(c.messages, tool_result_lost_placeholder);
    EXPECT_EQ(shape(c.messages), c.repaired) << c.name;
    // The returned flag has to agree with what really changed, in both directions: the well-formed
    // case must give false.
    EXPECT_EQ(changed, shape(c.messages) != before) << c.name;
    EXPECT_EQ(capture.messages().size(), c.warnings) << c.name;
  }
  std::vector<ChatMessage> orphan{message("u", ChatRole::user, {result("ghost")})};
  log::Capture capture;
  // The second argument is the function that makes a placeholder from a call id. There is no call
  // to answer here, so it has no influence on the expected log lines.
  repair_chat_transcript(orphan, tool_cancelled_placeholder);
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"[Chat:repair] Dropped orphan tool_result tool_use_id=ghost",
                                                          "[Chat:repair] Dropped 1 orphan tool_result entries"}));
  EXPECT_EQ(std::get<ToolResultBlock>(tool_timeout_placeholder("t")).content, "[Tool timed out after 120s]");
}

// An image given by path stays only if its file exists and really lies under the given folder;
// otherwise a text naming the stored path takes its place.
TEST(TranscriptRepair, PathImagesResolveOnlyInsideTheConfigurationFolder) {
  test::TempDir dir;
  test::TempDir elsewhere;
  fs::create_directories(dir / "chat_images");
  std::ofstream(dir / "chat_images" / "kept.png") << "png";
  std::ofstream(elsewhere / "secret.png") << "secret";
  // The link itself sits in the folder while its target does not, so a check of the path's
  // spelling alone would let it through.
  fs::create_symlink(elsewhere / "secret.png", dir / "chat_images" / "link.png");
  const std::string outside = (elsewhere / "secret.png").string();
  // Of the seven images, three stay: the inline one and kept.png by relative and by absolute path.
  // The missing file, the absolute path outside, the path with ".." and the link become text.
  std::vector<ChatMessage> messages{message(
      "u", ChatRole::user,
      {ImageBlock{Base64ImageSource{"image/png", "AAAA"}}, ImageBlock{PathImageSource{"image/png", "chat_images/gone.png"}},
       ImageBlock{PathImageSource{"image/png", "chat_images/kept.png"}},
       ImageBlock{PathImageSource{"image/png", (dir / "chat_images" / "kept.png").string()}},
       ImageBlock{PathImageSource{"image/png", outside}}, ImageBlock{PathImageSource{"image/png", "../x/secret.png"}},
       ImageBlock{PathImageSource{"image/png", "chat_images/link.png"}}})};
  EXPECT_TRUE(replace_missing_attachment(messages, dir.path()));
  EXPECT_FALSE(replace_missing_attachment(messages, dir.path()));  // nothing left to replace
  EXPECT_EQ(shape(messages), "U(image text:[Image attachment missing: chat_images/gone.png] image image text:[Image attachment missing: " +
                                 outside + "] text:[Image attachment missing: ../x/secret.png] text:[Image attachment missing: chat_images/link.png] )");
  const auto wire = chat_message_to_wire(messages[0], "deepseek", dir.path());
  ASSERT_EQ(wire.size(), 1u);
  // Index 2 is the relative kept.png, since each replacement keeps its image's position in the
  // list. The file holds the three letters "png", and cG5n is their Base64 form.
  EXPECT_EQ(wire[0]["content"][2]["image_url"]["url"], "data:image/png;base64,cG5n");
}

// One stored message can become none, one or several request messages, and some details depend on
// the provider it is sent to.
TEST(ChatToWire, StoredMessagesBecomeTheNeutralRequestList) {
  test::TempDir dir;
  // The list is wrapped in a JSON value so that a whole request can be compared with a literal in
  // one step.
  auto wire = [&](const ChatMessage& m, std::string_view provider = "deepseek") {
    return Value(chat_message_to_wire(m, provider, dir.path()));
  };
  EXPECT_EQ(wire(message("u", ChatRole::user, {text("hi")})), Value::parse(R"([{"role":"user","content":"hi"}])"));
  // The results come out first as tool messages, although the text block stood before them, and
  // what is left follows as one user message. An error result gets the "[Error] " prefix, and JSON
  // content is written out as text. The id runtime_approved_1 turns into user text, while
  // runtime_approved, without the trailing part, stays an ordinary tool result.
  EXPECT_EQ(wire(message("u", ChatRole::user, {text("a"), result("c"), ToolResultBlock{"c2", {{"k", 1}}, true},
                                               ToolResultBlock{"runtime_approved_1", "done", std::nullopt},
                                               ToolResultBlock{"runtime_approved", "x", std::nullopt}})),
            Value::parse(R"([{"role":"tool","tool_call_id":"c","content":"ok"},
              {"role":"tool","tool_call_id":"c2","content":"[Error] {\"k\":1}"},
              {"role":"tool","tool_call_id":"runtime_approved","content":"x"},
              {"role":"user","content":[{"type":"text","text":"a"},{"type":"text","text":"[RUNTIME TOOL RESULT — the approved call has already finished]\ndone"}]}])"));
  // With nothing but results, no empty user message is added behind them.
  EXPECT_EQ(wire(message("u", ChatRole::user, {result("c")})), Value::parse(R"([{"role":"tool","tool_call_id":"c","content":"ok"}])"));

  ChatMessage only_call = message("a", ChatRole::assistant, {call("c")});
  // A reply that consists only of calls has no text, and the two providers get different forms of
  // that: null here, an empty string in the next check.
  EXPECT_EQ(wire(only_call, "openai")[0]["content"], nullptr);
  EXPECT_EQ(wire(only_call, "deepseek")[0]["content"], "");
  ChatMessage errored = message("a", ChatRole::assistant, {text("partial")});
  errored.error = "boom";
  // A failed reply is left out of the request altogether, even though it holds partial text.
  EXPECT_EQ(wire(errored), Value::array());

  // A call with a runtime_approved_ id is written into the reply's text at its place between the
  // other blocks, with no separator added on either side.
  ChatMessage runtime = message("a", ChatRole::assistant, {text("x"), ToolUseBlock{"runtime_approved_9", "shell", {{"command", "ls"}}, std::nullopt}, text("y")});
  EXPECT_EQ(wire(runtime)[0]["content"], "x[RUNTIME TOOL CALL — already approved and executed]\ntool: shell\narguments: {\"command\":\"ls\"}y");

  // Provider metadata is passed on unchanged for both calls. Only g has a signature under the
  // gemini key, so only g also gets it as extra_content.
  ChatMessage gemini = message("a", ChatRole::assistant,
                               {ToolUseBlock{"g", "read_file", Value::object(), Value::parse(R"({"gemini":{"thoughtSignature":"sig"}})")},
                                ToolUseBlock{"h", "read_file", Value::object(), Value::parse(R"({"other":1})")}});
  EXPECT_EQ(wire(gemini, "gemini")[0]["tool_calls"], Value::parse(R"([
    {"id":"g","type":"function","function":{"name":"read_file","arguments":"{}"},"provider_metadata":{"gemini":{"thoughtSignature":"sig"}},"extra_content":{"thought_signature":"sig"}},
    {"id":"h","type":"function","function":{"name":"read_file","arguments":"{}"},"provider_metadata":{"other":1}}])"));

  // One row says who wrote a reasoning block, who receives the message, whether a tool call stands
  // beside it, and whether the reasoning is sent along.
  struct Replay {
    const char* wrote;
    const char* sent_to;
    bool with_call;
    bool replayed;
  };
  // The first two rows differ only in the tool call, and for that provider the call decides. kimi
  // gets its reasoning back without one, but reasoning is not handed to another provider, and a
  // message without a recorded writer sends none.
  const Replay replays[] = {{"deepseek", "deepseek", true, true}, {"deepseek", "deepseek", false, false},
                            {"kimi", "kimi", false, true},         {"kimi", "qwen", false, false},
                            {"openai", "openai", false, false},     {"local_codex", "local_codex", false, false},
                            {"", "kimi", false, false}};
  for (const auto& r : replays) {
    ChatMessage thought = message("a", ChatRole::assistant, {ReasoningBlock{"why", std::nullopt}, text("x")});
    if (r.with_call) thought.content.push_back(call("c"));
    // An empty name leaves the provider field unset, which is the state the last row is about.
    if (*r.wrote) thought.provider = r.wrote;
    EXPECT_EQ(wire(thought, r.sent_to)[0].contains("reasoning_content"), r.replayed) << r.wrote << " to " << r.sent_to;
  }
}

TEST(ChatToWire, TheHistoryPromptOfTheCodexRoute) {
  // One character over the limit: 8000 are kept and "..." is added. The arguments string below
  // does the same for a limit of 1000.
  const std::string long_text(8001, 'x');
  const std::string long_arguments(1001, 'a');
  // The system message and the blank tool result must leave no line in the prompt. The others
  // cover an image part, a reply with null content and one call, a result stored as JSON, and a
  // text that is too long.
  const std::vector<Value> earlier{
      {{"role", "system"}, {"content", "sys"}},
      {{"role", "user"}, {"content", Value::array({{{"type", "text"}, {"text", "看图"}}, {{"type", "image_url"}, {"image_url", {{"url", "data:"}}}}})}},
      {{"role", "assistant"}, {"content", nullptr}, {"tool_calls", Value::array({{{"function", {{"name", "shell"}, {"arguments", long_arguments}}}}})}},
      {{"role", "tool"}, {"content", " "}},
      {{"role", "tool"}, {"content", {{"k", std::string(2001, 'j')}}}},
      {{"role", "assistant"}, {"content", long_text}},
  };
  const std::string prompt = build_chat_history_prompt(earlier, "继续");
  // Tool output is cut at 2000 characters of its JSON text. The opening {"k":" takes 6 of them,
  // which leaves 1994 for the j's.
  const std::string expected = "这是聊天页同一个 session 的历史记录。请结合历史继续回答，只在需要时使用工具。\n\n# 历史\n"
                               "用户: 看图\n(图片附件)\n"
                               "助手: (调用工具 shell: " + std::string(1000, 'a') + "...)\n"
                               "工具: " + ("{\"k\":\"" + std::string(1994, 'j')) + "...\n"
                               "助手: " + std::string(8000, 'x') + "...\n"
                               "\n# 当前用户消息\n继续";
  EXPECT_EQ(prompt, expected);
  // With only a system message there is no history, so both headings are left out. A blank current
  // message is replaced by a sentence about the attachment.
  EXPECT_EQ(build_chat_history_prompt({{{"role", "system"}, {"content", "s"}}}, " "), "用户发送了图片附件，请根据附件继续。");
  const auto images = chat_attachment_context_images({{"image/png", " "}, {"image/png", "QQ=="}});
  // The first image has blank data and is skipped, but the second keeps its number 2: numbering
  // follows the position in the input, not the images that remain.
  EXPECT_EQ(images, (std::vector<agent::ContextImage>{{"QQ==", "聊天附件 2", std::nullopt}}));
  const auto blocks = tool_output_content_blocks("c", "out", Value::parse(R"({"images":[{"image_base64":"AA"},{"mime":"image/png"}]})"), std::nullopt);
  // The result block comes first, followed by the one usable image. The entry that has a type but
  // no data is ignored, and the one without a type is taken as JPEG.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(std::get<ImageBlock>(blocks[1]).source, ImageSource(Base64ImageSource{"image/jpeg", "AA"}));
  std::vector<Value> list{{{"role", "user"}, {"content", "u"}}};
  // The list starts with a user message, so a system message has to be inserted in front of it.
  append_to_system_message(list, "notice");
  EXPECT_EQ(list.front(), Value::parse(R"({"role":"system","content":"notice"})"));
  // Content that is not a string counts as empty text here. The blank line that separates an
  // addition is still written, so the result begins with two line feeds.
  list.front()["content"] = Value::array();
  append_to_system_message(list, "more");
  EXPECT_EQ(list.front()["content"], "\n\nmore");
}

// Both title functions see the same calls; they part ways only in how a long text is measured, in
// characters for the chat and in bytes for the agent with TitleCut::bytes.
TEST(ToolTitles, TitlesByToolAndTheTwoWaysOfCutting) {
  // Exactly the limit, so it must pass uncut; the row with one more letter gets the dots.
  const std::string ascii60(60, 'a');
  // The character takes three bytes in UTF-8, so this is 30 characters but 90 bytes. The chat
  // title keeps it whole, while the byte cut stops after 60 bytes, which is 20 characters.
  std::string chinese30;
  for (int i = 0; i < 30; ++i) chinese30 += "删";
  struct Case {
    const char* tool;
    Value arguments;
    std::string chat;
    std::string agent;
  };
  // A command that is not a string, or a missing URL, shows as "...", but an empty path stays
  // empty. Tool names are matched by case, so "Shell" falls back to its own name. Left-out
  // arguments get defaults: paste_at_cursor, "." and GET.
  const Case cases[] = {
      {"shell", {{"command", ascii60}}, "$ " + ascii60, "$ " + ascii60},
      {"shell", {{"command", ascii60 + "b"}}, "$ " + ascii60 + "...", "$ " + ascii60 + "..."},
      {"shell", {{"command", chinese30}}, "$ " + chinese30, "$ " + chinese30.substr(0, 60) + "..."},
      {"shell", {{"command", 5}}, "$ ...", "$ ..."},
      {"Shell", {{"command", "ls"}}, "Shell", "Shell"},
      {"respond", Value::object(), "mode: paste_at_cursor", "mode: paste_at_cursor"},
      {"respond", {{"mode", "notify"}}, "mode: notify", "mode: notify"},
      {"list_files", Value::object(), "ls .", "ls ."},
      {"write_file", {{"path", ""}}, "", ""},
      {"http_request", {{"url", "https://a.example"}}, "GET https://a.example", "GET https://a.example"},
      {"http_request", {{"method", "POST"}}, "POST ...", "POST ..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chat_tool_call_title(c.tool, c.arguments), c.chat) << c.tool << c.arguments.dump();
    EXPECT_EQ(agent::tool_call_title(c.tool, c.arguments, agent::TitleCut::bytes), c.agent) << c.tool << c.arguments.dump();
  }
  const std::string summary = tool_error_summary(std::string(250, 'e'));
  // 200 characters are kept and the ellipsis is one more. The count is in characters because the
  // ellipsis alone takes three bytes.
  EXPECT_EQ(core::count_chars(summary), 201u);
  EXPECT_TRUE(summary.ends_with("…"));
  EXPECT_EQ(tool_error_summary("short"), "short");
}

// The check is made before a call runs: the history holds the finished calls, and the proposed one
// is passed separately. A call is paused when it would start the third identical round.
TEST(RepeatGuard, CyclesOfOneToThreeArePausedBeforeTheirThirdRound) {
  const Value a = Value::parse(R"({"path":"a","n":1})");
  // Same members in another order, which must count as the same call. The float variant below must
  // not, since 1 and 1.0 are kept apart.
  const Value a_reordered = Value::parse(R"({"n":1,"path":"a"})");
  const Value a_float = Value::parse(R"({"path":"a","n":1.0})");
  const Value b = Value::parse(R"({"path":"b"})");
  const Value c = Value::parse(R"({"path":"c"})");
  // Combines the kind of outcome, the output text and an optional JSON value; the two checks after
  // the size check show that changing the kind or adding the value gives another fingerprint.
  const std::uint64_t same = tool_outcome_fingerprint(kOutcomeResult, "out", std::nullopt);
  // Records the calls in the order given. The pointers let a test name the same arguments several
  // times without copying them into each pair.
  auto history_of = [&](std::vector<std::pair<const Value*, std::uint64_t>> calls) {
    RepeatHistory history;
    for (const auto& [arguments, outcome] : calls) record_tool_call_outcome(history, "read_file", *arguments, outcome);
    return history;
  };
  EXPECT_TRUE(is_repeating_tool_call(history_of({{&a, same}, {&a, same}}), "read_file", a));
  EXPECT_TRUE(is_repeating_tool_call(history_of({{&a, same}, {&a_reordered, same}}), "read_file", a));
  EXPECT_FALSE(is_repeating_tool_call(history_of({{&a, same}, {&a_float, same}}), "read_file", a));
  // Equal arguments do not matter when the tool is a different one.
  EXPECT_FALSE(is_repeating_tool_call(history_of({{&a, same}, {&a, same}}), "write_file", a));
  const std::uint64_t changed = tool_outcome_fingerprint(kOutcomeResult, "out2", std::nullopt);
  // The second run gave another output, so the call is still making progress and may go on.
  EXPECT_FALSE(is_repeating_tool_call(history_of({{&a, same}, {&a, changed}}), "read_file", a));
  // A cycle of two: after a, b, a, b the next a would open the third round. The check below does
  // the same with a cycle of three.
  EXPECT_TRUE(is_repeating_tool_call(history_of({{&a, same}, {&b, same}, {&a, same}, {&b, same}}), "read_file", a));
  EXPECT_TRUE(is_repeating_tool_call(history_of({{&a, same}, {&b, same}, {&c, same}, {&a, same}, {&b, same}, {&c, same}}), "read_file", a));
  const Value d = Value::parse(R"({"path":"d"})");
  // Two full rounds of four calls are not recognised, because the longest cycle looked for is
  // three.
  EXPECT_FALSE(is_repeating_tool_call(history_of({{&a, same}, {&b, same}, {&c, same}, {&d, same}, {&a, same}, {&b, same},
                                                  {&c, same}, {&d, same}}),
                                      "read_file", a));
  // Seven calls are recorded but six remain, which is just enough for two rounds of the longest
  // cycle.
  EXPECT_EQ(history_of({{&a, same}, {&b, same}, {&c, same}, {&d, same}, {&a, same}, {&b, same}, {&c, same}}).size(), 6u);
  EXPECT_NE(tool_outcome_fingerprint(kOutcomeError, "out", std::nullopt), same);
  EXPECT_NE(tool_outcome_fingerprint(kOutcomeResult, "out", Value::object()), same);

  core::EventBus bus;
  std::vector<std::string> events;
  // The payload arrives as a view, so it is copied into a string that can be read after the
  // callback has returned.
  bus.listen(std::string(kChatEventName), [&](std::string_view payload) { events.emplace_back(payload); });
  // The skipped call is still answered, once as an event for listeners and once as an error result
  // to store, so the transcript does not keep an unanswered call.
  const auto skipped = repeat_guard_tool_result(bus, {ToolUseBlock{"x", "read_file", a, std::nullopt}});
  EXPECT_EQ(events, std::vector<std::string>{R"({"type":"tool_result","tool_call_id":"x","success":false,"output":"[Tool execution skipped: repeated unchanged operation paused]","summary":"未执行：重复操作已暂停"})"});
  EXPECT_EQ(skipped, (std::vector<ContentBlock>{ToolResultBlock{"x", "[Tool execution skipped: repeated unchanged operation paused]", true}}));
  // Without a tool name the notice gives the iteration limit as the reason; with one, as in the
  // last check, it names the tool that was about to repeat.
  EXPECT_EQ(tool_free_finalization_notice(std::nullopt),
            "RUNTIME FINALIZATION: Tool use is disabled for this response because the single-run safety limit of 40 "
            "model/tool iterations was reached. Respond in the user's language with a concise progress report. State "
            "only work confirmed by the conversation and persisted tool results, distinguish completed work from "
            "remaining work or blockers, and tell the user they can reply \"继续\" to continue in the same "
            "conversation. Do not claim unverified actions and do not attempt to call a tool.");
  EXPECT_NE(tool_free_finalization_notice("shell").find("involving 'shell' was about to repeat a third time"), std::string::npos);
}

TEST(TurnExits, TheCancelledTaskSavesThePlaceholderBeforeItSaysCancelled) {
  test::TempDir dir;
  ChatSessionStore store;
  ChatSession session = new_chat_session();
  // An unanswered call, so that cancelling has something to repair and the stored message count
  // tells whether the repair was saved.
  session.messages.push_back(message("a", ChatRole::assistant, {call("c1")}));
  ASSERT_TRUE(store.persist_chat_session(dir.path(), session));

  core::EventBus bus;
  std::vector<std::string> order;
  // Reads the session file at the moment the event is delivered. That is what makes the order
  // visible: "2 messages" means the placeholder was already on disk, while "1" would mean the
  // event came first.
  bus.listen(std::string(kChatEventName), [&](std::string_view payload) {
    const Value stored = Value::parse(test::read_file(chat_session_file(dir.path())));
    order.push_back(std::string(payload) + " after " + std::to_string(stored["messages"].size()) + " messages");
  });
  // No session is passed in, so the function works from the one stored in the folder; the local
  // session variable keeps its unanswered call.
  finish_cancelled_chat_task(bus, store, dir.path());
  EXPECT_EQ(order, std::vector<std::string>{R"({"type":"cancelled"} after 2 messages)"});
  const auto stored = store.load_current_chat_session(dir.path());
  EXPECT_EQ(shape(stored.messages), "A(call:c1 )U(result:c1! )");
  EXPECT_EQ(std::get<ToolResultBlock>(stored.messages[1].content[0]).content, "[Tool execution cancelled by user]");

  // A failed save still says "cancelled", after its warning.
  order.clear();
  log::Capture capture;
  // A copy of the unrepaired session, so this second cancel meets the same open call.
  ChatSession again = session;
  {
    // The fault ends with this block. The listener runs inside it as well, but it only reads, and
    // the file from the earlier save is still there to be parsed.
    core::ScopedAtomicWriteFault fault(core::AtomicWriteStep::write);
    finish_cancelled_turn(bus, store, again, dir.path());
  }
  ASSERT_EQ(order.size(), 1u);
  // Only the start is compared, because the message count after it would come from the earlier
  // save and say nothing about this one.
  EXPECT_TRUE(order[0].starts_with(R"({"type":"cancelled"})"));
  const auto warnings = capture.messages();
  // Searches instead of comparing the whole list, so other captured lines do not matter. The end
  // of the message is left open because it is the system's reason for the failure.
  EXPECT_NE(std::find_if(warnings.begin(), warnings.end(),
                         [](const std::string& m) { return m.starts_with("[Chat] save after cancel failed: 写入会话临时文件失败: "); }),
            warnings.end());
}

TEST(TurnExits, UserMessagesRetriesAndIncompleteAnswers) {
  // Blank text is dropped when an image carries the message. With neither text nor image, the next
  // check expects a single space, so that the content is never an empty list.
  EXPECT_EQ(build_user_message_content(" \n", {{"image/png", "AA"}}),
            (std::vector<ContentBlock>{ImageBlock{Base64ImageSource{"image/png", "AA"}}}));
  EXPECT_EQ(build_user_message_content("", {}), std::vector<ContentBlock>{TextBlock{" "}});
  ChatSession session = new_chat_session();
  session.messages.push_back(message("u", ChatRole::user, {text("hi"), ImageBlock{Base64ImageSource{"image/png", "AA"}}}));
  // Images are compared by number and type, not by data: "other" in place of "AA" still counts as
  // a retry, while another type or no image does not.
  EXPECT_TRUE(is_retry_of_last_user_message(session, "hi", {{"image/png", "other"}}));
  EXPECT_FALSE(is_retry_of_last_user_message(session, "hi", {{"image/jpeg", "AA"}}));
  EXPECT_FALSE(is_retry_of_last_user_message(session, "hi", {}));
  EXPECT_FALSE(is_retry_of_last_user_message(session, "", {{"image/png", "AA"}}));
  // Once a reply follows, the last message is no longer the user's, so the same input is a new
  // question.
  session.messages.push_back(message("a", ChatRole::assistant, {text("answer")}));
  EXPECT_FALSE(is_retry_of_last_user_message(session, "hi", {{"image/png", "AA"}}));

  PartialOutputSlot slot;
  // A slot nothing was written to reads as an empty string, so callers need not handle the unset
  // state. Text that is there comes back with its leading spaces.
  EXPECT_EQ(partial_output_text(slot), "");
  slot.with([](std::optional<std::string>& t) { t = "  part"; });
  EXPECT_EQ(partial_output_text(slot), "  part");

  test::TempDir dir;
  ChatSessionStore store;
  // Output of blanks only is not worth a message, so the session stays at two.
  persist_incomplete_assistant_output(store, dir.path(), session, " \n", "deepseek", "m", "err");
  EXPECT_EQ(session.messages.size(), 2u);
  // The reply is added to the session passed in and also saved, which is why both are counted
  // below. The ASSERT protects the access to index 2.
  persist_incomplete_assistant_output(store, dir.path(), session, "  part", "deepseek", "m", "err");
  ASSERT_EQ(session.messages.size(), 3u);
  EXPECT_EQ(session.messages[2].error, "err");
  EXPECT_EQ(store.load_current_chat_session(dir.path()).messages.size(), 3u);

  core::EventBus bus;
  std::vector<std::string> events;
  bus.listen(std::string(kChatEventName), [&](std::string_view payload) { events.emplace_back(payload); });
  // Without a plan no event is sent, so the list below starts with the second call's event. There
  // the steps are not a list and become an empty one, and the explanation that is not a string is
  // left out.
  plan_update_chat_event(bus, std::nullopt);
  plan_update_chat_event(bus, Value::parse(R"({"plan_steps":"x","plan_explanation":5})"));
  emit_chat_error_event(bus, net::classify_model_failure("status code 503"));
  EXPECT_EQ(events, (std::vector<std::string>{R"({"type":"plan_update","steps":[]})",
                                              R"({"type":"error","message":"模型服务暂时不可用，请稍后重试","code":"SERVICE"})"}));
}

}  // namespace
}  // namespace orvane::chat
