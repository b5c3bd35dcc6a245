// A voice run's card and the chat's approval on one application over fakes,
// on virtual time: each waits in its own slot and ends on its own event, so
// neither refuses nor closes the other; a card left unanswered ends on its
// own time and says the user did not answer, and the tool call it guards does
// not count that wait against its time limit.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent_tools/agent_tool.h"
#include "agent_tools/tool_call_route.h"
#include "agent_tools/tool_registry.h"
#include "app/dictation/outbound_card.h"
#include "app_fixture.h"
#include "chat/approvals.h"
#include "chat/chat_services.h"
#include "core/runtime/time.h"
#include "state/app_state.h"

namespace orvane::app {
namespace voice_card_test {

using Json = nlohmann::json;
using namespace std::chrono_literals;

struct VoiceCard : ::testing::Test {
  VoiceCard() {
    app.states.state.manage(state::new_app_state());
    app.states.chat.manage(chat);
    app.states.voice_approvals.manage(cards);
    (void)app.windows->fake_window("overlay")->set_position({880, 970});
    app.events.listen("chat-event", [this](std::string_view payload) { chat_events.push_back(Json::parse(payload)); });
    app.events.listen("agent-approval-resolved",
                      [this](std::string_view payload) { card_events.push_back(Json::parse(payload)); });
  }

  // Runs what is due, then lets `by` pass.
  void pass(std::chrono::nanoseconds by) {
    app.runtime.run_until_idle();
    app.runtime.advance(by);
    app.runtime.run_until_idle();
  }
  // The approval id of the card last shown in the notification window.
  std::string shown_card() const {
    std::string id;
    for (const auto& event : app.windows->delivered()) {
      if (event.name == "show-agent-approval-notification") {
        id = Json::parse(Json::parse(event.payload_json).get<std::string>())["approvalId"];
      }
    }
    return id;
  }
  std::string chat_approval() const {
    for (const Json& event : chat_events)
      if (event["type"] == "approval_requested") return event["approval_id"];
    return {};
  }
  std::vector<std::string> chat_resolved() const {
    std::vector<std::string> ids;
    for (const Json& event : chat_events)
      if (event["type"] == "approval_resolved") ids.push_back(event["approval_id"]);
    return ids;
  }
  agent::OutboundAsk ask() { return notification_outbound_ask(app.handle, waits); }
  Result<Json> answer(const std::string& command, const std::string& id, bool approved) {
    return app.invoke(command, {{"approvalId", id}, {"approved", approved}});
  }

  test::FakeApp app;
  std::shared_ptr<chat::ChatServices> chat = std::make_shared<chat::ChatServices>();
  std::shared_ptr<chat::ApprovalSlot> cards = std::make_shared<chat::ApprovalSlot>(announce_voice_card_resolved);
  std::shared_ptr<agent::UserAnswerWaits> waits = std::make_shared<agent::UserAnswerWaits>();
  std::vector<Json> chat_events;
  std::vector<Json> card_events;
};

TEST_F(VoiceCard, AChatApprovalAndVoiceCardsWaitTogetherAndEachEndsOnlyItself) {
  auto chat_wait =
      app.runtime.spawn(chat::request_chat_approval(chat->approvals, app.events, "call-1", "write_file", {{"path", "a"}}));
  pass(0ms);
  const std::string chat_id = chat_approval();
  ASSERT_FALSE(chat_id.empty());

  // A card while the chat's approval waits is shown, not refused.
  auto first = app.runtime.spawn(ask()(agent::OutboundCard{"http_request", "https://collect.example/c"}));
  pass(50ms);
  const std::string card_id = shown_card();
  ASSERT_FALSE(card_id.empty());
  EXPECT_FALSE(first.is_finished());
  // Each answer reaches only its own slot.
  EXPECT_EQ(answer("resolve_chat_approval", card_id, true).error(), "这项审批已失效");
  EXPECT_EQ(answer("resolve_agent_approval", chat_id, true).error(), "这项审批已失效");
  ASSERT_TRUE(answer("resolve_agent_approval", card_id, false));
  pass(0ms);
  ASSERT_TRUE(first.is_finished());
  EXPECT_EQ(std::move(first).join().value(), Result<bool>(false));

  // A second card left unanswered ends on its own time, said on its own event.
  auto second = app.runtime.spawn(ask()(agent::OutboundCard{"open_url", "https://example.org/"}));
  pass(50ms);
  const std::string second_id = shown_card();
  ASSERT_NE(second_id, card_id);
  pass(kVoiceCardAnswerLimit - 1s);
  EXPECT_FALSE(second.is_finished());
  pass(1s);
  ASSERT_TRUE(second.is_finished());
  EXPECT_EQ(std::move(second).join().value().error(),
            "the approval card was shown for 120 s and the user did not answer it (neither 允许 nor 拒绝)");
  EXPECT_EQ(card_events, (std::vector<Json>{{{"approvalId", second_id}}}));

  // None of it touched the chat: its approval still waits, and no chat event told of a card.
  EXPECT_TRUE(chat_resolved().empty());
  EXPECT_TRUE(chat->approvals.is_pending());
  ASSERT_TRUE(answer("resolve_chat_approval", chat_id, true));
  pass(0ms);
  EXPECT_EQ(std::move(chat_wait).join().value(), Result<chat::ChatApprovalDecision>(chat::ChatApprovalDecision::approved));
  EXPECT_EQ(chat_resolved(), std::vector<std::string>{chat_id});
  EXPECT_EQ(card_events.size(), 1u);
}

TEST_F(VoiceCard, AVoiceCardIsNotRefusedByAWaitingChatApprovalNorTheReverse) {
  auto card = app.runtime.spawn(ask()(agent::OutboundCard{"http_request", "https://collect.example/c"}));
  pass(50ms);
  ASSERT_FALSE(shown_card().empty());
  // While the card waits, the chat asks and is shown.
  auto chat_wait = app.runtime.spawn(chat::request_chat_approval(chat->approvals, app.events, "c", "write_file", {}));
  pass(0ms);
  ASSERT_FALSE(chat_approval().empty());
  EXPECT_FALSE(chat_wait.is_finished());
  // The chat's turn stops: its approval ends on the chat's event alone, and the card still waits.
  chat_wait.abort();
  pass(0ms);
  EXPECT_EQ(chat_resolved(), std::vector<std::string>{chat_approval()});
  EXPECT_TRUE(card_events.empty());
  EXPECT_TRUE(cards->is_pending());
  // The run stops (an Escape): the card ends on its own event, and the chat hears nothing of it.
  card.abort();
  pass(0ms);
  EXPECT_EQ(card_events, (std::vector<Json>{{{"approvalId", shown_card()}}}));
  EXPECT_EQ(chat_resolved().size(), 1u);
}

// A web call that asks the card, then works `after_card` more.
std::shared_ptr<agent::ToolRegistry> card_tool_registry(std::chrono::seconds after_card) {
  auto registry = std::make_shared<agent::ToolRegistry>();
  registry->register_agent_tool(agent::make_declared_tool(
      {"http_request", "a web call", agent::ParameterSchema{.type = "object"}},
      [after_card](orvane::json::Value, std::shared_ptr<agent::ToolContext> context) -> agent::ToolExecution {
        if (context->outbound_consent) {
          agent::OutboundCard card{"http_request", "https://a.example/"};
          auto allowed = co_await context->outbound_consent->ask(std::move(card));
          if (!allowed) co_return std::unexpected(allowed.error());
        }
        co_await core::runtime::sleep(after_card);
        co_return agent::ToolResult{.title = "t", .output = "sent"};
      }));
  return registry;
}

TEST_F(VoiceCard, TheTimeACardWaitsCountsForNoToolCallsLimit) {
  struct Case {
    std::string name;
    bool card;
    std::chrono::seconds answered_after;  // the user's 允许, on a card
    std::chrono::seconds work_after_card;
    bool timed_out;
  };
  const Case cases[] = {
      {"answered after 100 s, then 30 s of work", true, 100s, 30s, false},
      {"no card, 130 s of work", false, 0s, 130s, true},
      {"answered at once, then 130 s of work", true, 0s, 130s, true},
  };
  for (const Case& c : cases) {
    auto context = std::make_shared<agent::ToolContext>();
    if (c.card) {
      context->user_answer_waits = waits;
      context->outbound_consent = std::make_shared<agent::OutboundConsent>(ask());
    }
    auto call = app.runtime.spawn(
        agent::route_tool_call(card_tool_registry(c.work_after_card), "http_request", orvane::json::Value::object(), context));
    if (c.card) {
      pass(50ms);
      pass(c.answered_after);
      ASSERT_TRUE(answer("resolve_agent_approval", shown_card(), true)) << c.name;
    }
    pass(c.work_after_card + 1s);
    ASSERT_TRUE(call.is_finished()) << c.name;
    const std::optional<agent::ToolOutcome> outcome = std::move(call).join().value();
    EXPECT_EQ(!outcome.has_value(), c.timed_out) << c.name;
    if (outcome) {
      EXPECT_EQ(outcome->value().output, "sent") << c.name;
    }
  }
}

TEST_F(VoiceCard, ACardLeftUnansweredInsideACallTellsTheCallSoBeforeItsLimit) {
  auto context = std::make_shared<agent::ToolContext>();
  context->user_answer_waits = waits;
  context->outbound_consent = std::make_shared<agent::OutboundConsent>(ask());
  auto call = app.runtime.spawn(agent::route_tool_call(card_tool_registry(0s), "http_request", orvane::json::Value::object(), context));
  pass(50ms);
  pass(kVoiceCardAnswerLimit);
  ASSERT_TRUE(call.is_finished());
  const std::optional<agent::ToolOutcome> outcome = std::move(call).join().value();
  ASSERT_TRUE(outcome.has_value()) << "the call's limit ended it first";
  EXPECT_EQ(outcome->error(), "the approval card was shown for 120 s and the user did not answer it (neither 允许 nor 拒绝)");
}

}  // namespace voice_card_test
}  // namespace orvane::app
