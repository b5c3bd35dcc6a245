#pragma once
// The turn loop of the agent run and of the chat: iterations of one model
// request and the tool calls its reply asks for, until the reply ends the
// loop, a stop is seen at an iteration's head or the cap is reached. The
// loop owns the order; the policy, whose hooks it calls, only decides:
//
//   Ended                        the loop's result
//   max_iterations               the cap of iterations (the first is 1)
//   iteration_limit()            the end once the cap is reached
//   cancelled()                  whether a stop was asked for
//   cancelled_before(iteration)  the end of a loop stopped at the head
//   request(iteration)           the conversation prepared and the model
//                                asked: its reply, the loop's end, or
//                                NextIteration to go straight to the next head
//   take_reply(iteration, reply) the reply's answer (the loop's end), NextIteration,
//                                or the batches its tool calls run in (the agent:
//                                one, all at once; the chat: one per call, in order)
//   before_batch(batch)          may end the loop before the batch runs (the
//                                chat's stop and repeated-call pause)
//   run_batch(batch)             the batch run and its results taken (the chat's
//                                approval of a call that left an operation pending);
//                                may end the loop (a stop, a failed save)
//   after_batch(batch)           may end the loop once the batch ran (the agent's
//                                runaway check and its respond call)
// An end from a batch hook skips the reply's later batches.
//
// Runs on the caller's task.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace orvane::agent {

struct NextIteration {};

// What a request or a reply leads to: on (the reply, the batches), the end, or the next head.
template <class Next, class Ended>
using TurnRequest = std::variant<Next, Ended, NextIteration>;

template <class Policy>
boost::asio::awaitable<std::optional<typename Policy::Ended>> run_reply_batches(Policy& policy,
                                                                                 typename Policy::Batches batches) {
  for (auto& batch : batches) {
    if (auto ended = co_await policy.before_batch(batch)) co_return ended;
    if (auto ended = co_await policy.run_batch(batch)) co_return ended;
    if (auto ended = co_await policy.after_batch(batch)) co_return ended;
  }
  co_return std::nullopt;
}

template <class Policy>
boost::asio::awaitable<typename Policy::Ended> run_turn_loop(Policy& policy) {
  using Ended = typename Policy::Ended;
  for (std::uint32_t iteration = 1;; ++iteration) {
    if (iteration > policy.max_iterations) co_return co_await policy.iteration_limit();
    if (policy.cancelled()) co_return co_await policy.cancelled_before(iteration);
    auto requested = co_await policy.request(iteration);
    if (std::holds_alternative<NextIteration>(requested)) continue;
    if (auto* ended = std::get_if<Ended>(&requested)) co_return std::move(*ended);
    auto taken = co_await policy.take_reply(iteration, std::move(std::get<0>(requested)));
    if (std::holds_alternative<NextIteration>(taken)) continue;
    if (auto* ended = std::get_if<Ended>(&taken)) co_return std::move(*ended);
    if (auto ended = co_await run_reply_batches(policy, std::move(std::get<0>(taken)))) co_return std::move(*ended);
  }
}

}  // namespace orvane::agent
