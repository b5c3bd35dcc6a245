#pragma once
// One streamed model request of a chat turn: the body with streaming
// switched on, the POST on the provider's shared client, and the answer read
// chunk by chunk, framed into events, shown to an observer as it grows and
// assembled at the end into the answer a non-streamed request gives. Runs on
// the chat task. Every wait ends at once on a stop ("cancelled"). A wait
// counts only what carries an answer: it lasts from the request to the
// answer's first piece, and from each piece to the next, at most 120 s; the
// response head, keep-alive comments (": ping" every few seconds, as routers
// send them while their upstream works) and events that change nothing do
// not end it. A stream that keeps delivering runs until it ends. A wait that
// has lasted 10 s before anything was shown is told to a second observer, so
// that the user hears of a silent service long before its wait ends.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <string>

#include "agent/llm_client/llm_request.h"
#include "agent/wire/answer_readers.h"
#include "chat/streaming/stream_accumulator.h"
#include "core/result.h"
#include "core/runtime/cancellation_token.h"
#include "net/http_client.h"

namespace orvane::chat {

inline constexpr std::chrono::seconds kChatStreamWaitLimit{120};
inline constexpr std::chrono::seconds kChatStreamSilenceNotice{10};

// Called with each changed snapshot, its work awaited before the next event;
// a failure ends the read with its text.
using StreamObserver = std::function<boost::asio::awaitable<Result<void>>(const StreamSnapshot&)>;
// Called once for each wait before the first snapshot that has lasted
// kChatStreamSilenceNotice, with the time left until its limit ends it
// (kChatStreamWaitLimit - kChatStreamSilenceNotice).
// Called on the runtime's workers beside the wait; it must not block.
using StreamSilenceObserver = std::function<void(std::chrono::milliseconds wait_left)>;

// The request body of the provider's wire format with streaming switched on
// (Chat Completions also asks for the usage; the chat's long answers are allowed).
orvane::json::Value enable_stream_options(bool chat_completions, const agent::LlmRequest& request);

// Fails at once for a provider whose entry does not stream.
boost::asio::awaitable<Result<agent::ModelAnswer>> stream_chat_turn(agent::LlmRequest request,
                                                                    core::runtime::CancellationToken stop,
                                                                    StreamObserver on_snapshot,
                                                                    StreamSilenceObserver on_silence = {});

// The body of a 2xx streamed response, read to its end; its first wait begins at the call.
boost::asio::awaitable<Result<agent::ModelAnswer>> read_chat_stream(net::HttpBodyStream body, bool chat_completions,
                                                                    std::string provider_id,
                                                                    core::runtime::CancellationToken stop,
                                                                    StreamObserver on_snapshot,
                                                                    StreamSilenceObserver on_silence = {});

}  // namespace orvane::chat
