// The reply-bundle arm on the fake desktop: one row per way it ends, with
// the delivery values, the notice shown, the run's events and the outcome
// written into the stored run record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "agent_records/run_store.h"
#include "core/config_dir.h"
#include "dictation/reply_bundle/reply_bundle_delivery.h"
#include "dictation_fixture.h"
#include "input/keys.h"
#include "platform_fake/fake_clipboard.h"
#include "recording/session_types.h"
#include "state/app_state.h"

namespace orvane::dictation::test {
namespace {

using ::testing::HasSubstr;

// Only the id differs between two results, so a changed target in these tests is a change of
// window id within the same application.
input::FocusInfo window(std::uint32_t id) { return {"thunderbird", std::nullopt, "/usr/bin/thunderbird", 77, id, "Mail", "Compose"}; }

// Builds a bundle with bundle(), runs it through deliver() and reads the stored result with
// stored_outcome(). All three use the same run id, which is what ties the delivery to its record.
// The members are made public because the table's lambdas reach them through a ReplyBundleArm
// reference, where protected access is refused.
class ReplyBundleArm : public DictationTest {
 public:
  // The table's steps reach the fake desktop through the fixture.
  using DictationTest::clipboard;
  using DictationTest::keys;
  using DictationTest::events;
  using DictationTest::output;
  using DictationTest::windows;
  using DictationTest::state;
  using DictationTest::recording_state;

  agent::ResolvedAttachment attachment(const std::string& name) {
    const auto path = dir / name;
    // The temporary stream closes at the end of this statement, so file_size below sees the whole
    // content: 16 bytes for "a.pdf", 11 for the prefix and 5 for the name.
    std::ofstream(path) << "content of " << name;
    return {.attachment_ref = "ka_" + name,
            .source_note = "memory/knowledge/a.md",
            .reference = path.string(),
            .path = path,
            .display_name = name,
            .media_type = "text/plain",
            .kind = "document",
            .size_bytes = std::filesystem::file_size(path),
            .modified_time = std::nullopt,
            .file_id = std::nullopt};
  }

  // Gives a consistent starting point: the final text equals the bundle's text, and both delivery
  // values are "initial". A value still "initial" afterwards means that the delivery left it
  // unchanged.
  ReplyBundleDelivery bundle(std::string body, std::vector<std::string> files) {
    ReplyBundleDelivery delivery;
    agent::ReplyBundle reply{.text = body};
    for (const auto& name : files) reply.attachments.push_back(attachment(name));
    delivery.bundle = reply;
    delivery.final_text = body;
    delivery.run_id = "run_1700000000000_0000abcd";
    delivery.text_delivery = "initial";
    delivery.attachment_delivery = "initial";
    return delivery;
  }

  void deliver(ReplyBundleDelivery& delivery) {
    const auto config_dir = core::app_config_dir().value();
    // The run record is written before the delivery, because the outcome is later read back from
    // it.
    agent::write_agent_run_sidecar(config_dir, agent::AgentRunDetail{.run_id = "run_1700000000000_0000abcd"});
    // The lambda captures nothing and takes pointers, which are copied into the coroutine's frame.
    // What they point to stays alive because run() drives the task before deliver() returns.
    run([](ReplyBundleArm* self, ReplyBundleDesktop* desktop, ReplyBundleDelivery* delivery) -> boost::asio::awaitable<void> {
      ReplyBundleServices services{self->state.get(), self->recording_state.get(), self->events, self->windows, self->output};
      co_await deliver_reply_bundle(services, *desktop, *delivery);
      std::function<Result<std::filesystem::path>()> default_config_dir;
      // Must follow the delivery, since it records the values the delivery has just set. The
      // directory function is left empty, yet the table expects the outcome under
      // core::app_config_dir(), where stored_outcome() looks.
      co_await record_reply_bundle_outcome(*delivery, std::move(default_config_dir));
    }(this, &desktop, &delivery));
  }

  // Returns the newest event of the run, or nothing when the record cannot be read or has no
  // events.
  std::optional<agent::AgentRuntimeTraceEvent> stored_outcome() {
    auto detail = agent::read_agent_run_sidecar(core::app_config_dir().value(), "run_1700000000000_0000abcd");
    if (!detail || detail->runtime_events.empty()) return std::nullopt;
    return detail->runtime_events.back();
  }

  // The files go to a clipboard of their own, so that the table can fail them alone.
  std::shared_ptr<platform::fake::FakeClipboard> file_clipboard = std::make_shared<platform::fake::FakeClipboard>();
  // The same scripted desktop fills the first two places, so one foreground window and one accept
  // limit govern both.
  ReplyBundleDesktop desktop{keys, keys, file_clipboard};
};

// The rows follow the delivery's order: check, focus, body, copying the files, pasting them. A row
// breaks one step, and its expected values show how far the delivery came before it stopped.
TEST_F(ReplyBundleArm, EachExitLeavesItsValuesAndNotice) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> files;
    std::function<void(ReplyBundleArm&, ReplyBundleDelivery&)> arrange;
    const char* status;
    const char* text_delivery;
    const char* attachment_delivery;
    bool text_ready;
    const char* notice_kind;  // null: none
    const char* notice;
  };
  // The saved target and the foreground window agree, which is the state a delivery needs. Rows
  // call this first and then break one thing; the last row uses it alone.
  auto focused = [](ReplyBundleArm& t, ReplyBundleDelivery&) {
    t.recording_state->set_recording_focus(std::make_shared<const input::FocusInfo>(window(1)));
    t.keys.set_foreground(window(1));
  };
  // Preflight fails because the final text "Other" differs from the bundle's "Body". A limit of 0
  // blocks the body's paste but leaves the clipboard writable, whereas a locked clipboard also
  // defeats the fallback. The blank body " " counts as ready without being pasted. The two paste
  // failures act inside on_write, after the body has gone in and as the files reach their
  // clipboard, so only the files' paste is hit. Their notice names a single file but gives the
  // number for three.
  const Case cases[] = {
      {"preflight", "Body", {"a.pdf"}, [&](ReplyBundleArm& t, ReplyBundleDelivery& d) { focused(t, d); d.final_text = "Other"; },
       "error", "initial", "failed", false, "agent-notify-error", "无法安全准备知识库附件；正文未粘贴，消息也未发送。请重新尝试。"},
      {"focus", "Body", {"a.pdf"}, [&](ReplyBundleArm& t, ReplyBundleDelivery& d) { focused(t, d); t.keys.set_foreground(window(2)); },
       "error", "initial", "initial", false, "agent-notify-warning",
       "检测到原输入目标已变化或无法确认。为避免粘贴到错误窗口，本次未填入正文或附件；消息尚未发送。请回到原输入框后重试。"},
      {"body on clipboard", "Body", {"a.pdf"}, [&](ReplyBundleArm& t, ReplyBundleDelivery& d) { focused(t, d); t.keys.set_accept_limit(0); },
       "error", "clipboard_ready", "initial", false, "agent-notify-warning",
       "正文自动粘贴失败，正文已复制到剪贴板。为避免覆盖正文，附件尚未准备；请先手动粘贴正文后重试。消息尚未发送。"},
      {"body lost", "Body", {"a.pdf"}, [&](ReplyBundleArm& t, ReplyBundleDelivery& d) { focused(t, d); t.clipboard.set_locked(true); },
       "error", "failed", "initial", false, "agent-notify-error",
       "正文自动粘贴失败，剪贴板回退也失败；附件尚未准备，消息未发送。请重新尝试。"},
      {"copy failed with body", "Body", {"a.pdf"}, [&](ReplyBundleArm& t, ReplyBundleDelivery& d) { focused(t, d); t.file_clipboard->set_locked(true); },
       "error", "paste_triggered", "failed", true, "agent-notify-error", "正文已填入，但附件组未能复制到剪贴板。消息尚未发送，请重新尝试附件。"},
      {"copy failed without body", " ", {"a.pdf"}, [&](ReplyBundleArm& t, ReplyBundleDelivery& d) { focused(t, d); t.file_clipboard->set_locked(true); },
       "error", "initial", "failed", true, "agent-notify-error", "附件组未能复制到剪贴板，消息尚未发送。请重新尝试。"},
      {"paste failed, one file", "Body", {"a.pdf"},
       [&](ReplyBundleArm& t, ReplyBundleDelivery& d) { focused(t, d); t.file_clipboard->on_write([&t] { t.keys.set_foreground(window(3)); }); },
       "error", "paste_triggered", "clipboard_ready", true, "agent-notify-warning",
       "附件“a.pdf”未能自动粘贴，已保留在剪贴板。请确认光标仍在原输入框后手动粘贴；消息尚未发送。"},
      {"paste failed, three files", "Body", {"a.pdf", "b.pdf", "c.pdf"},
       [&](ReplyBundleArm& t, ReplyBundleDelivery& d) { focused(t, d); t.file_clipboard->on_write([&t] { t.keys.set_accept_limit(0); }); },
       "error", "paste_triggered", "clipboard_ready", true, "agent-notify-warning",
       "附件“3 个附件”未能自动粘贴，已保留在剪贴板。请确认光标仍在原输入框后手动粘贴；消息尚未发送。"},
      {"delivered", "Body", {"a.pdf", "b.pdf"}, focused, "success", "paste_triggered", "paste_triggered", true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyBundleDelivery delivery = bundle(c.body, c.files);
    // The rows share one fixture, so the limit, locks and hook of an earlier row are cleared
    // before arrange runs. Without this, the limit 0 of "body on clipboard" would carry over into
    // "body lost".
    keys.set_accept_limit(std::nullopt);
    clipboard.set_locked(false);
    file_clipboard->set_locked(false);
    file_clipboard->on_write(nullptr);
    // The journal is not cleared between rows; remembering its length lets the checks below see
    // only this row's entries.
    const std::size_t journal_before = journal.entries().size();
    c.arrange(*this, delivery);
    deliver(delivery);
    EXPECT_EQ(delivery.status, c.status);
    EXPECT_EQ(delivery.text_delivery, c.text_delivery);
    EXPECT_EQ(delivery.attachment_delivery, c.attachment_delivery);
    EXPECT_EQ(delivery.text_ready, c.text_ready);
    const auto entries = journal.entries();
    const std::vector<std::string> added(entries.begin() + journal_before, entries.end());
    std::string notification, last_event;
    // Later entries overwrite earlier ones, so the last notification and the last agent event of
    // the row are the ones compared.
    for (const auto& entry : added) {
      if (entry.starts_with("notification ")) notification = entry;
      if (entry.find("agent-event") != std::string::npos) last_event = entry;
    }
    // A row with a notice expects the same text in three places: the notification, the delivery's
    // error message and the run's last event.
    if (c.notice_kind) {
      EXPECT_EQ(notification, std::string("notification ") + c.notice_kind + " " + c.notice);
      EXPECT_EQ(delivery.error_message, c.notice);
      EXPECT_THAT(last_event, HasSubstr(R"("type":"error")"));
      EXPECT_THAT(last_event, HasSubstr(c.notice));
    } else {
      EXPECT_EQ(notification, "");
      EXPECT_THAT(last_event, HasSubstr("已触发回复正文和附件的自动粘贴，尚未发送"));
      // Both files are on the clipboard, in the bundle's order.
      EXPECT_EQ(file_clipboard->files(), (std::vector<std::filesystem::path>{dir / "a.pdf", dir / "b.pdf"}));
    }
    EXPECT_THAT(last_event, HasSubstr(R"("run_id":"run_1700000000000_0000abcd")"));
    const auto outcome = stored_outcome();
    // An absent outcome ends the whole test here, since the lines below dereference it.
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->event, "reply_bundle_delivery_outcome");
    // The stored status has its own wording: a delivery whose status is "success" is recorded as
    // "paste_triggered".
    EXPECT_EQ(outcome->metadata->at("status"), c.notice_kind ? "error" : "paste_triggered");
    EXPECT_EQ(outcome->metadata->at("text_ready"), c.text_ready);
    // The count covers the whole bundle, even in rows where no file was pasted.
    EXPECT_EQ(outcome->metadata->at("attachment_count"), c.files.size());
  }
}

TEST_F(ReplyBundleArm, ARunWithoutIdWritesNoOutcome) {
  ReplyBundleDelivery delivery = bundle("Body", {"a.pdf"});
  // deliver() still writes a record under the usual id, so the final check finds a run without
  // events rather than no run at all.
  delivery.run_id.reset();
  deliver(delivery);
  // This test has a fresh fixture and never calls set_recording_focus, so the delivery stops
  // before the body.
  EXPECT_EQ(delivery.text_delivery, "initial") << "no saved target: the focus notice";
  EXPECT_FALSE(stored_outcome());
}

}  // namespace
}  // namespace orvane::dictation::test
