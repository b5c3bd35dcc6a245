// The shared turn loop's order of hooks: the cap, the stop at an
// iteration's head, a request that goes straight on, a reply that ends it,
// and the hooks around each batch of a reply's calls, any of which ends it.
#include "agent/turn_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime/runtime.h"

namespace orvane::agent {
namespace {

// Iteration n's request answers by the script's entry n (from 1): "reply",
// "next", "end", "reply-end" (a reply that ends the loop), "reply-next" (a
// reply that goes straight on) or "batches" (a reply with the batches 1 and 2);
// the call log is kept.
struct ScriptedPolicy {
  using Ended = std::string;
  using Batches = std::vector<int>;
  using Step = std::optional<std::string>;
  static constexpr std::uint32_t max_iterations = 3;

  std::vector<std::string> script;
  std::uint32_t cancel_from = 0;  // the head of this iteration sees a stop; 0: never
  std::string ends_at{};          // the batch hook entry ("run 2") that ends the loop
  std::vector<std::string> calls{};
  std::uint32_t heads = 0;

  boost::asio::awaitable<std::string> iteration_limit() {
    calls.push_back("limit");
    co_return "limit";
  }
  bool cancelled() { return cancel_from != 0 && ++heads >= cancel_from; }
  boost::asio::awaitable<std::string> cancelled_before(std::uint32_t iteration) {
    calls.push_back("cancelled " + std::to_string(iteration));
    co_return "cancelled";
  }
  boost::asio::awaitable<TurnRequest<int, std::string>> request(std::uint32_t iteration) {
    calls.push_back("request " + std::to_string(iteration));
    const std::string& step = script.at(iteration - 1);
    if (step == "next") co_return NextIteration{};
    if (step == "end") co_return TurnRequest<int, std::string>{std::string("ended by request")};
    co_return TurnRequest<int, std::string>{step == "reply-end" ? 1 : step == "reply-next" ? 2 : step == "batches" ? 3 : 0};
  }
  boost::asio::awaitable<TurnRequest<Batches, std::string>> take_reply(std::uint32_t iteration, int reply) {
    calls.push_back("reply " + std::to_string(iteration));
    if (reply == 1) co_return std::string("answered");
    if (reply == 2) co_return NextIteration{};
    co_return reply == 3 ? Batches{1, 2} : Batches{};
  }
  Step batch_hook(std::string entry) {
    calls.push_back(entry);
    if (entry == ends_at) return "ended at " + entry;
    return std::nullopt;
  }
  boost::asio::awaitable<Step> before_batch(int batch) { co_return batch_hook("before " + std::to_string(batch)); }
  boost::asio::awaitable<Step> run_batch(int batch) { co_return batch_hook("run " + std::to_string(batch)); }
  boost::asio::awaitable<Step> after_batch(int batch) { co_return batch_hook("after " + std::to_string(batch)); }
};

TEST(TurnLoop, CallsThePolicysHooksInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    std::uint32_t cancel_from;
    std::string ends_at;
    std::string ended;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a reply ends it", {"reply", "reply-end"}, 0, "", "answered", {"request 1", "reply 1", "request 2", "reply 2"}},
      {"a request ends it", {"reply", "end"}, 0, "", "ended by request", {"request 1", "reply 1", "request 2"}},
      {"the cap after the last iteration, straight-on requests counted",
       {"next", "reply", "next"}, 0, "", "limit", {"request 1", "request 2", "reply 2", "request 3", "limit"}},
      {"a stop at the second head", {"next", "reply"}, 2, "", "cancelled", {"request 1", "cancelled 2"}},
      {"a reply that goes straight on", {"reply-next", "end"}, 0, "", "ended by request",
       {"request 1", "reply 1", "request 2"}},
      {"each batch before, run and after, then the next iteration",
       {"batches", "end"}, 0, "", "ended by request",
       {"request 1", "reply 1", "before 1", "run 1", "after 1", "before 2", "run 2", "after 2", "request 2"}},
      {"a pause before a batch skips it and the later ones", {"batches"}, 0, "before 1", "ended at before 1",
       {"request 1", "reply 1", "before 1"}},
      {"an end from a run skips its after hook", {"batches"}, 0, "run 2", "ended at run 2",
       {"request 1", "reply 1", "before 1", "run 1", "after 1", "before 2", "run 2"}},
      {"an end after a batch skips the later ones", {"batches"}, 0, "after 1", "ended at after 1",
       {"request 1", "reply 1", "before 1", "run 1", "after 1"}},
  };
  for (const Case& c : cases) {
    core::runtime::Runtime runtime{{.worker_threads = 0}};
    ScriptedPolicy policy{.script = c.script, .cancel_from = c.cancel_from, .ends_at = c.ends_at};
    auto task = runtime.spawn(run_turn_loop(policy));
    runtime.run_until_idle();
    auto ended = std::move(task).join();
    ASSERT_TRUE(ended) << c.name;
    EXPECT_EQ(*ended, c.ended) << c.name;
    EXPECT_EQ(policy.calls, c.calls) << c.name;
  }
}

}  // namespace
}  // namespace orvane::agent
