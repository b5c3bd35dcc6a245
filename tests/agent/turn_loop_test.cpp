// The shared turn loop's order of hooks: the cap, the stop at an
// iteration's head, a request that goes straight on, and a reply that ends it.
#include "agent/turn_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime/runtime.h"

namespace orvane::agent {
namespace {

// Iteration n's request answers by the script's entry n (from 1): "reply",
// "next", "end" or "reply-end" (a reply that ends the loop); the call log is kept.
struct ScriptedPolicy {
  using Ended = std::string;
  static constexpr std::uint32_t max_iterations = 3;

  std::vector<std::string> script;
  std::uint32_t cancel_from = 0;  // the head of this iteration sees a stop; 0: never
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
    co_return TurnRequest<int, std::string>{step == "reply-end" ? 1 : 0};
  }
  boost::asio::awaitable<std::optional<std::string>> take_reply(std::uint32_t iteration, int ends) {
    calls.push_back("reply " + std::to_string(iteration));
    if (ends) co_return "answered";
    co_return std::nullopt;
  }
};

TEST(TurnLoop, CallsThePolicysHooksInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    std::uint32_t cancel_from;
    std::string ended;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a reply ends it", {"reply", "reply-end"}, 0, "answered", {"request 1", "reply 1", "request 2", "reply 2"}},
      {"a request ends it", {"reply", "end"}, 0, "ended by request", {"request 1", "reply 1", "request 2"}},
      {"the cap after the last iteration, straight-on requests counted",
       {"next", "reply", "next"}, 0, "limit", {"request 1", "request 2", "reply 2", "request 3", "limit"}},
      {"a stop at the second head", {"next", "reply"}, 2, "cancelled", {"request 1", "cancelled 2"}},
  };
  for (const Case& c : cases) {
    core::runtime::Runtime runtime{{.worker_threads = 0}};
    ScriptedPolicy policy{.script = c.script, .cancel_from = c.cancel_from};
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
