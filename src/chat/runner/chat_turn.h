#pragma once
// What one chat turn works with from its set-up to its end: the services it
// reports and stores through, the resolved model, the session it owns and
// the tools of the turn. The turn's task owns it; blocking jobs (the session
// saves) share the mutable part, so a job that outlives an aborted task
// still finds it.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <future>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "agent/tool_context.h"
#include "agent_tools/tool_registry.h"
#include "ai/provider_resolution.h"
#include "chat/loop_guard.h"
#include "chat/records.h"
#include "chat/session_store.h"
#include "chat/transcript_repair.h"
#include "core/runtime/blocking.h"
#include "core/runtime/cancellation_token.h"
#include "json/value.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::chat {

class ApprovalSlot;
using ChatApprovalSlot = ApprovalSlot;

inline constexpr std::uint32_t kMaxChatIterations = 40;

// The application's chat services a turn reaches; they outlive every turn.
struct ChatTurnServices {
  core::EventBus& bus;
  ChatSessionStore& store;
  ChatApprovalSlot& approvals;
};

// The one end of a stopped turn, shared by the turn and the command that
// started it: a stop seen by the turn's own checks and the abort of its task
// can both arrive, and only the first repairs the session and says
// "cancelled"; the command waits for the turn's when the turn came first.
class ChatStopExit {
 public:
  // True for the first caller only.
  bool claim() { return !claimed_.exchange(true); }
  // The claimed end has run, or will not run (its job was dropped); once.
  void finished() {
    if (!finished_once_.exchange(true)) done_.set_value();
  }
  // Blocks until the claimed end has run (blocking pool only).
  void wait_finished() const { finished_.wait(); }

 private:
  std::atomic<bool> claimed_{false};
  std::atomic<bool> finished_once_{false};
  std::promise<void> done_;
  std::shared_future<void> finished_ = done_.get_future().share();
};

// The session and the tool-result slot of the current answer: what the
// turn's saves change, kept alive by the save jobs as well. The baseline
// lets the turn's own saves skip the messages it has not touched.
struct ChatTurnSession {
  ChatSession session;
  ToolResultSlot tool_results;
  ChatSessionBaseline baseline;
};

struct ChatTurn {
  ChatTurnServices services;
  std::filesystem::path config_dir;
  ai::ProviderRequestSettings selection;
  core::runtime::CancellationToken cancel;
  std::shared_ptr<ChatStopExit> stop_exit;
  std::chrono::steady_clock::time_point started;  // on the runtime's clock
  std::shared_ptr<ChatTurnSession> state = std::make_shared<ChatTurnSession>();
  std::shared_ptr<agent::ToolRegistry> registry{};
  std::shared_ptr<agent::ToolContext> tool_context{};
  std::vector<orvane::json::Value> request_tools{};  // Chat Completions declarations, built once
  std::string system_prompt{};
  RepeatHistory repeats{};
  PendingChatSessionSave user_message_save{};  // while the request goes out (see user_message_saved)

  ChatSession& session() { return state->session; }
  // Whole milliseconds since the turn started.
  std::uint64_t elapsed_ms() const;
};

// Runs `job(ChatTurnSession&)` on the blocking pool (file work on the
// session), with the session kept alive should the turn's task be aborted.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&, ChatTurnSession&>> on_turn_session(ChatTurn& turn, F job) {
  auto blocking = [state = turn.state, job = std::move(job)]() mutable { return job(*state); };
  co_return co_await core::runtime::spawn_blocking(std::move(blocking));
}

// Loads the stored session as the turn's.
boost::asio::awaitable<void> load_turn_session(ChatTurn& turn);
// Saves the whole session and waits until its file is written (ChatSessionStore).
boost::asio::awaitable<Result<void>> save_turn_session(ChatTurn& turn);
// Saves the session with the user's message without waiting for the file:
// the model request goes out while it is written.
boost::asio::awaitable<void> queue_user_message_save(ChatTurn& turn);
// That save's result, waited for when it is not there yet; success when
// there was none. Nothing of the answer is shown before it.
boost::asio::awaitable<Result<void>> user_message_saved(const ChatTurn& turn);
// Repairs the session before a model request.
boost::asio::awaitable<void> repair_turn_session(ChatTurn& turn);
// Gives the session back to the store at the turn's end, for the next load.
boost::asio::awaitable<void> hand_back_turn_session(ChatTurn& turn);
// Repairs the session with cancelled results, saves it (a failure is
// logged) and says "cancelled": the turn's end after a stop, unless the
// command already took it.
boost::asio::awaitable<void> finish_cancelled_chat_turn(ChatTurn& turn);

}  // namespace orvane::chat
