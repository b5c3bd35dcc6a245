// The checks before a reply is delivered: the refs of a reply bundle, the
// files behind them opened again, the reply text rules and the record of what
// the run already did on screen.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "agent/attachments/attachment_limits.h"
#include "agent/attachments/note_attachments.h"
#include "agent/reply_checks/attachment_ledger.h"
#include "agent/reply_checks/reply_attachment_json.h"
#include "agent/reply_checks/reply_bundle.h"
#include "agent/reply_checks/reply_text.h"
#include "agent/reply_checks/visible_actions.h"
#include "attachment_fixture.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;

struct ReplyBundles : AttachmentFolders {
  // Registers what `markdown` links and returns the entries of its refs.
  std::vector<ResolvedAttachment> select(const std::string& markdown) {
    const auto note = collect_markdown_attachments(config(), "memory/knowledge/n.md", knowledge() / "n.md", markdown);
    auto access = ledger.lock();
    auto registered = resolve_knowledge_note_attachments(access->entries(), note.candidates, 32);
    std::vector<ResolvedAttachment> selected;
    for (const ReplyAttachment& attachment : registered.value()) {
      selected.push_back(access->entries().at(attachment.attachment_ref));
    }
    return selected;
  }
  std::string validate(const std::vector<ResolvedAttachment>& attachments, const std::string& text = "Here.") {
    auto validated = validate_reply_bundle(config(), text, {text, attachments});
    return validated ? "ok" : validated.error();
  }
  AttachmentLedger ledger;
};

TEST_F(ReplyBundles, RefsAreCheckedInOrder) {
  put(documents() / "a.txt", "a");
  const auto chosen = select("[a](~/Documents/a.txt)");
  auto access = ledger.lock();
  const std::string a = chosen.at(0).attachment_ref;
  const std::string unknown = "Unknown or expired attachment_ref. Use only a ref prepared or returned in this run.";
  const struct {
    std::vector<std::string> refs;
    std::string error;
  } cases[] = {
      {{}, "reply_bundle requires at least one attachment_ref"},
      {{a, "b", "c", "d", "e", "f"}, "reply_bundle supports at most 5 attachments"},
      {{a, a}, "reply_bundle contains a duplicate attachment_ref"},
      {{a, "x", a}, unknown},
      {{a.substr(0, a.size() - 1)}, unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_reply_bundle_attachment_refs(access->entries(), c.refs).error(), c.error);
  }
  EXPECT_EQ(resolve_reply_bundle_attachment_refs(access->entries(), {a}).value(), chosen);
  EXPECT_EQ(lookup_attachment_ref({}, a).error(), unknown);
}

TEST_F(ReplyBundles, TheFilesAreStillTheSelectedOnes) {
  std::string markdown;
  for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}) {
    put(documents() / name, std::string("content of ") + name);
    markdown += std::string("[") + name + "](~/Documents/" + name + ") ";
  }
  put(knowledge() / "assets" / "plan.pdf", "%PDF-1.4 plan");
  const auto five = select(markdown);
  ASSERT_EQ(five.size(), 5u);
  auto validated = validate_reply_bundle(config(), "```markdown\n你好\n```", {"```markdown\n你好\n```", five});
  ASSERT_TRUE(validated) << validated.error();
  EXPECT_EQ(validated->body, "你好");
  EXPECT_EQ(validated->attachments.front(), (DeliveryAttachment{documents() / "1.txt", "1.txt"}));

  std::vector<ResolvedAttachment> six = five;
  six.push_back(five[0]);
  for (auto& attachment : six) attachment.path = "/nonexistent/file";
  EXPECT_EQ(validate(six), "ReplyBundle supports at most 5 attachments") << "before any file is opened";
  EXPECT_EQ(validate({}), "ReplyBundle must contain at least one attachment");
  EXPECT_EQ(validate_reply_bundle(fail("Failed to resolve config dir"), "x", {"x", five}).error(),
            "Failed to resolve config dir");
  EXPECT_EQ(validate_reply_bundle(config(), "Here.", {"Here. ", five}).error(),
            "ReplyBundle text differs from the Agent terminal text");

  const auto again = select("[one again](~/Documents/1.txt)");
  EXPECT_NE(again[0].attachment_ref, five[0].attachment_ref);
  EXPECT_EQ(validate({five[0], again[0]}), "ReplyBundle contains the same attachment more than once");

  EXPECT_EQ(validate({five[1]}, "已填好表单，未发送。"), "ReplyBundle body looks like an Agent status report");
  EXPECT_EQ(validate({five[1]}, ""), "ok") << "a blank body sends the files alone";
  const auto plan = select("[plan](./assets/plan.pdf)");
  EXPECT_EQ(validate(plan), "ok");

  // The same size written anew: only the time tells.
  const fs::path two = documents() / "2.txt";
  put(two, "CONTENT OF 2.txt");
  const timespec later[2] = {{0, UTIME_OMIT}, {*five[1].modified_time / 1'000'000'000 + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, two.c_str(), later, 0), 0);
  EXPECT_EQ(validate({five[1]}), "Attachment path changed after Agent selection");
  // The same bytes and time in another file put in its place.
  const fs::path three = documents() / "3.txt";
  fs::copy_file(three, documents() / "copy.txt");
  const timespec same[2] = {{0, UTIME_OMIT}, {*five[2].modified_time / 1'000'000'000,
                                              *five[2].modified_time % 1'000'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (documents() / "copy.txt").c_str(), same, 0), 0);
  fs::rename(documents() / "copy.txt", three);
  EXPECT_EQ(validate({five[2]}), "Attachment path changed after Agent selection");
  // A link in the file's place.
  const fs::path four = documents() / "4.txt";
  fs::rename(four, documents() / "4-real.txt");
  fs::create_symlink(documents() / "4-real.txt", four);
  EXPECT_EQ(validate({five[3]}), "Failed to revalidate attachment path: symlink not allowed");
  fs::remove(documents() / "5.txt");
  EXPECT_EQ(validate({five[4]}), "Failed to revalidate attachment path: file not found");
  // A managed asset written anew, and one taken away.
  put(knowledge() / "assets" / "plan.pdf", "%PDF-1.4 plan, longer");
  EXPECT_EQ(validate(plan), "Knowledge attachment changed after Agent selection");
  fs::remove(knowledge() / "assets" / "plan.pdf");
  EXPECT_EQ(validate(plan), "Knowledge attachment does not exist");
}

TEST(AttachmentLedgerLock, AHolderThatFailedLeavesTheLedgerUnusable) {
  AttachmentLedger ledger;
  EXPECT_THROW(
      {
        auto access = ledger.lock();
        access->entries()["ka_1"] = {};
        throw std::runtime_error("tool failed");
      },
      std::runtime_error);
  EXPECT_EQ(ledger.lock().error(), "Attachment evidence ledger is unavailable");
}

TEST(ReplyAttachmentJson, KeysInDeclaredOrder) {
  EXPECT_EQ(json::write_compact(ReplyAttachment{"ka_1", "Plan", "plan.pdf", "application/pdf", "document", 12}),
            R"({"attachment_ref":"ka_1","label":"Plan","display_name":"plan.pdf","media_type":"application/pdf",)"
            R"("kind":"document","size_bytes":12})");
}

TEST(ReplyText, CodeFences) {
  const struct {
    std::string text;
    std::optional<std::string> inner;
  } cases[] = {
      {"```markdown\n你好\n```", "你好"},
      {"  \n````\r\n  a\r\n  b  \r\n```\n", "a\n  b"},
      {"```\n```", std::nullopt},
      {"```\n \n```", std::nullopt},
      {"```py`x\ncode\n```", std::nullopt},
      {"```\na\n  ```inner\n```", std::nullopt},
      {"```\ncode\n````", std::nullopt},
      {"text\n```", std::nullopt},
      {"```one line```", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(unwrap_code_fence(c.text), c.inner) << c.text;
}

TEST(ReplyText, StatusReports) {
  const std::string long_tail(80, 'x');
  const struct {
    std::string text;
    bool report;
  } cases[] = {
      {"Based on the screenshot, the form is filled.", true},
      {"  \nBASED ON THE SCREENSHOT\nthe total is 5", true},
      {"The total, based on the screenshot, is 5.", false},
      {"根据截图，总价是 5 元", true},
      {"任务完成" + std::string(76, 'x'), true},  // 80 characters
      {"任务完成" + std::string(77, 'x'), false},
      {"Task complete.", true},
      {"I've filled in the form", true},
      {"已填好表单，未发送", true},
      {long_tail + "未发送" + long_tail + "已生成", true},
      {"Drafted the mail, not sent yet", true},
      {"Not sent.", false},
      {"", false},
      {"Dear Tom, the meeting moved to 3 pm.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_agent_status_report(c.text), c.report) << c.text;
}

TEST(VisibleActions, TypedTextsClipboardWritesAndSilentEnds) {
  VisibleActionTracker tracker;
  EXPECT_EQ(respond_filled_fields_label(tracker), std::nullopt);
  EXPECT_FALSE(should_end_silently(tracker, "Hello"));
  for (const auto& [final_text, silent] : std::vector<std::pair<std::string, bool>>{
           {"NO_REPLY", true}, {"\n  no_reply  \n\n", true}, {"no_reply.", false}, {"no_reply please", false}}) {
    EXPECT_EQ(should_end_silently(tracker, final_text), silent) << final_text;
  }

  record_visible_action(tracker, "read_file", {{"action", "replace_all"}, {"text", "x"}}, "");
  record_visible_action(tracker, "text_field", {{"action", "read"}, {"text", "x"}}, "");
  EXPECT_EQ(tracker.visible_text_actions, 0u);
  record_visible_action(tracker, "text_field", {{"action", "insert_at_cursor"}, {"text", "  张三  "}}, "");
  EXPECT_EQ(respond_filled_fields_label(tracker), "张三");
  EXPECT_TRUE(should_end_silently(tracker, "Anything")) << "the text is in the field already";
  tracker.failed_after_visible_action = true;
  EXPECT_FALSE(should_end_silently(tracker, "Anything"));
  record_visible_action(tracker, "keyboard", {{"action", "type"}, {"text", "a"}}, "");
  record_visible_action(tracker, "text_field", {{"action", "replace_selection"}, {"text", " "}}, "");
  record_visible_action(tracker, "text_field", {{"action", "replace_all"}, {"text", "b"}}, "");
  EXPECT_EQ(tracker.visible_text_actions, 4u);
  EXPECT_EQ(respond_filled_fields_label(tracker), "已填 3 项");

  record_visible_action(tracker, "clipboard", {{"action", "read"}}, "clipboard: write_");
  record_visible_action(tracker, "clipboard", {{"action", "write_image"}}, "");
  record_visible_action(tracker, "clipboard", {{"action", "read"}}, "clipboard: write");
  record_visible_action(tracker, "shell", {{"action", "write_text"}}, "clipboard: write_text");
  EXPECT_EQ(tracker.clipboard_writes, 2u);
}

}  // namespace
}  // namespace orvane::agent
