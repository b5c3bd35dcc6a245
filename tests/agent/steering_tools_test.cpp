// The plan and respond declarations as the model reads them, and the
// reading of a respond call into a delivery or a correction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "agent/steering_tools.h"
#include "agent/wire/tool_schema.h"
#include "core/runtime/runtime.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

using json::Value;
using ::testing::StartsWith;

Value declared(const ToolDefinition& definition) {
  return tool_definitions_to_openai_tools(std::vector{definition}).at(0).at("function");
}

TEST(SteeringToolDeclarations, PlanIsDeclaredWordForWord) {
  const Value plan = declared(plan_tool_definition());
  EXPECT_EQ(plan.at("name"), "plan");
  EXPECT_EQ(plan.at("description"),
            "Declare your work plan and update progress. Call at the start of multi-step tasks to show your approach. "
            "Update as steps complete. Each step has 'step' (description) and 'status' (pending/in_progress/completed). "
            "At most one step can be in_progress. For simple 1-2 step tasks, skip calling plan.");
  EXPECT_EQ(plan.at("parameters").dump(),
            R"j({"properties":{"explanation":{"description":"Brief note about current progress (optional)","type":"string"},)j"
            R"j("steps":{"description":"Ordered list of plan steps. Each item: {\"step\": \"description\", \"status\": \"pending|in_progress|completed\"}. 1-10 items.",)j"
            R"j("items":{"description":"One plan step.","properties":{"status":{"description":"Step status.","enum":["pending","in_progress","completed"],"type":"string"},)j"
            R"j("step":{"description":"Step description.","type":"string"}},"required":["step","status"],"type":"object"},"type":"array"}},)j"
            R"j("required":["steps"],"type":"object"})j");
}

TEST(SteeringToolDeclarations, RespondIsDeclaredWordForWord) {
  const Value respond = declared(respond_tool_definition());
  EXPECT_EQ(respond.at("name"), "respond");
  const std::string description = respond.at("description").get<std::string>();
  EXPECT_THAT(description, StartsWith("终止交付工具。普通成功不需要 respond：没有更多工具调用或正文时自然结束。"));
  EXPECT_NE(description.find("使用 severity='warning'。\n\n当知识回复需要携带文件时"), std::string::npos);
  EXPECT_TRUE(description.ends_with("不要把 paste_at_cursor 用于分析、截图描述、任务状态或完成报告。"));
  EXPECT_EQ(description.size(), 912u);
  EXPECT_EQ(respond.at("parameters").dump(),
            R"j({"properties":{"attachment_refs":{"description":"Required only for mode='reply_bundle'. Ordered array of opaque attachment_ref values prepared by the runtime for built-in knowledge or returned by read_knowledge_note for ordinary notes in this run. Never invent or rewrite a ref. Accepts up to 5 attachments.","items":{"type":"string"},"type":"array"},)j"
            R"j("mode":{"description":"Use 'paste_at_cursor' only when the text itself should appear in the current app at the cursor. Use 'notify' when the message is for the user: error, refusal, or manual-action notice.","enum":["paste_at_cursor","reply_bundle","notify"],"type":"string"},)j"
            R"j("severity":{"default":"success","description":"Only used with mode='notify'. Routine success does not need respond. Use 'warning' when the request cannot be fulfilled, is forbidden, or needs manual confirmation, and 'error' for actual failures. Use 'success' only for an explicit user-visible success notice.","enum":["success","warning","error"],"type":"string"},)j"
            R"j("text":{"description":"Text content to deliver","type":"string"}},"required":["mode","text"],"type":"object"})j");
}

class InterpretRespond : public ::testing::Test {
 protected:
  InterpretRespond() {
    std::ofstream(file) << "0123456789";
    context->data_dir = dir.path();
    context->attachment_ledger = std::make_shared<AttachmentLedger>();
    auto access = context->attachment_ledger->lock();
    access->entries().emplace("ka_1", ResolvedAttachment{.attachment_ref = "ka_1",
                                                         .source_note = "memory/knowledge/a.md",
                                                         .reference = file.string(),
                                                         .path = file,
                                                         .display_name = "a.txt",
                                                         .media_type = "text/plain",
                                                         .kind = "document",
                                                         .size_bytes = 10,
                                                         .modified_time = std::nullopt,
                                                         .file_id = std::nullopt});
  }

  std::expected<RespondDelivery, std::string> interpret(Value arguments, const VisibleActionTracker& visible = {}) {
    return runtime.spawn(interpret_respond_call(std::move(arguments), visible, context)).join().value();
  }

  core::runtime::Runtime runtime{{.worker_threads = 1}};
  test::TempDir dir;
  std::filesystem::path file = dir / "a.txt";
  std::shared_ptr<ToolContext> context = std::make_shared<ToolContext>();
};

TEST_F(InterpretRespond, ModesAndTheVisibleActionsOfTheRun) {
  const VisibleActionTracker none;
  const VisibleActionTracker typed_once{{"Hello"}, 1, 0, false};
  const VisibleActionTracker typed_three{{"a", "b", "c"}, 3, 0, false};
  const VisibleActionTracker typed_then_failed{{"Hello"}, 1, 0, true};
  struct Case {
    const char* name;
    Value arguments;
    VisibleActionTracker visible;
    RespondOutputMode mode;
    std::string text;
  };
  const Case cases[] = {
      {"no arguments", Value::object(), none, RespondOutputMode::paste_at_cursor, ""},
      {"numeric mode", {{"mode", 3}, {"text", "x"}}, none, RespondOutputMode::paste_at_cursor, "x"},
      {"notify", {{"mode", "notify"}, {"text", "n"}}, none, RespondOutputMode::notify, "n"},
      {"success", {{"mode", "notify"}, {"severity", "success"}, {"text", "n"}}, none, RespondOutputMode::notify, "n"},
      {"other severity", {{"mode", "notify"}, {"severity", 2}, {"text", "n"}}, none, RespondOutputMode::notify, "n"},
      {"warning", {{"mode", "notify"}, {"severity", "warning"}, {"text", "n"}}, none, RespondOutputMode::notify_warning, "n"},
      {"error", {{"mode", "notify"}, {"severity", "error"}, {"text", "n"}}, none, RespondOutputMode::notify_error, "n"},
      {"typed once", {{"mode", "paste_at_cursor"}, {"text", "Hello"}}, typed_once, RespondOutputMode::notify, "Hello"},
      {"typed three", {{"text", "Hello"}}, typed_three, RespondOutputMode::notify, "已填 3 项"},
      {"typed then failed", {{"text", "Again"}}, typed_then_failed, RespondOutputMode::paste_at_cursor, "Again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto delivery = interpret(c.arguments, c.visible);
    ASSERT_TRUE(delivery) << delivery.error();
    EXPECT_EQ(delivery->mode, c.mode);
    EXPECT_EQ(delivery->text, c.text);
    EXPECT_FALSE(delivery->bundle);
  }
  EXPECT_EQ(interpret({{"mode", "Notify"}}).error(), "Unknown respond mode: Notify");
}

TEST_F(InterpretRespond, ReplyBundleRefusals) {
  const VisibleActionTracker clipboard_written{{}, 0, 1, false};
  auto bundle = [](Value refs) { return Value{{"mode", "reply_bundle"}, {"text", "t"}, {"attachment_refs", std::move(refs)}}; };
  EXPECT_EQ(interpret(bundle({"ka_1"}), clipboard_written).error(),
            "reply_bundle cannot run after a clipboard write in the same turn; the clipboard is already prepared");
  EXPECT_EQ(interpret(bundle("ka_1")).error(), "reply_bundle requires attachment_refs as an array");
  EXPECT_EQ(interpret(bundle(Value::array())).error(), "reply_bundle requires at least one attachment_ref");
  EXPECT_EQ(interpret(bundle({"ka_1", "x", "x", "y", "z", "w"})).error(), "reply_bundle supports at most 5 attachments");
  EXPECT_EQ(interpret(bundle({" ka_1", "ka_1 "})).error(), "reply_bundle contains a duplicate attachment_ref");
  EXPECT_EQ(interpret(bundle({"ka_1", "  "})).error(), "attachment_refs must contain non-empty strings");
  EXPECT_EQ(interpret(bundle({5})).error(), "attachment_refs must contain non-empty strings");
  EXPECT_EQ(interpret(bundle({"ka_9"})).error(),
            "Unknown or expired attachment_ref. Use only a ref prepared or returned in this run.");
  context->attachment_ledger.reset();
  EXPECT_EQ(interpret(bundle({"ka_1"})).error(), "Attachment evidence ledger is unavailable");
}

TEST_F(InterpretRespond, ReplyBundleTextsAndTheFileRecheck) {
  const auto plain = interpret({{"mode", "reply_bundle"}, {"text", "Menu"}, {"attachment_refs", {"ka_1"}}});
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->mode, RespondOutputMode::reply_bundle);
  EXPECT_EQ(plain->text, "Menu");
  ASSERT_TRUE(plain->bundle);
  EXPECT_EQ(plain->bundle->text, "Menu");
  EXPECT_EQ(plain->bundle->reply_text, "Menu");
  EXPECT_FALSE(plain->bundle->text_prefilled);
  ASSERT_EQ(plain->bundle->attachments.size(), 1u);

  const VisibleActionTracker typed{{"Hi Anna"}, 1, 0, false};
  const auto prefilled = interpret({{"mode", "reply_bundle"}, {"text", "  "}, {"attachment_refs", {"ka_1"}}}, typed);
  ASSERT_TRUE(prefilled) << prefilled.error();
  EXPECT_EQ(prefilled->text, "");
  EXPECT_EQ(prefilled->bundle->text, "");
  EXPECT_EQ(prefilled->bundle->reply_text, "Hi Anna");
  EXPECT_TRUE(prefilled->bundle->text_prefilled);

  std::ofstream(file) << "now longer than before";
  EXPECT_EQ(interpret({{"mode", "reply_bundle"}, {"attachment_refs", {"ka_1"}}}).error(),
            "Attachment path changed after it was selected");
  std::filesystem::remove(file);
  std::filesystem::create_symlink(dir / "elsewhere.txt", file);
  EXPECT_THAT(interpret({{"mode", "reply_bundle"}, {"attachment_refs", {"ka_1"}}}).error(),
              StartsWith("Failed to revalidate attachment path: "));
}

}  // namespace
}  // namespace orvane::agent
