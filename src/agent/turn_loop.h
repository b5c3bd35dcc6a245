#pragma once
// The turn loop of the agent run and of the chat: iterations of one model
// request and the tool calls its reply asks for, until the reply ends the
// loop, a stop is seen at an iteration's head or the cap is reached. What
// differs between the two is the policy, whose hooks the loop calls:
//
//   Ended                        the loop's result
//   max_iterations               the cap of iterations (the first is 1)
//   iteration_limit()            the end once the cap is reached
//   cancelled()                  whether a stop was asked for
//   cancelled_before(iteration)  the end of a loop stopped at the head
//   request(iteration)           the conversation prepared and the model
//                                asked: its reply, the loop's end, or
//                                NextIteration to go straight to the next head
//   take_reply(iteration, reply) the reply's answer or its tool calls run
//                                (approvals, the repeated-call pause and the
//                                like are this hook's); none: the next iteration
//
// Runs on the caller's task.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace orvane::agent {

struct NextIteration {};

template <class Reply, class Ended>
using TurnRequest = std::variant<Reply, Ended, NextIteration>;

template <class Policy>
boost::asio::awaitable<typename Policy::Ended> run_turn_loop(Policy& policy) {
  for (std::uint32_t iteration = 1;; ++iteration) {
    if (iteration > policy.max_iterations) co_return co_await policy.iteration_limit();
    if (policy.cancelled()) co_return co_await policy.cancelled_before(iteration);
    auto requested = co_await policy.request(iteration);
    if (std::holds_alternative<NextIteration>(requested)) continue;
    if (auto* ended = std::get_if<typename Policy::Ended>(&requested)) co_return std::move(*ended);
    if (auto ended = co_await policy.take_reply(iteration, std::move(std::get<0>(requested)))) {
      co_return std::move(*ended);
    }
  }
}

}  // namespace orvane::agent
