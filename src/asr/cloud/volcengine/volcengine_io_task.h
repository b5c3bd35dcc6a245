#pragma once
// The socket task of one Volcengine session: the only user of its WebSocket.
// It writes the frames the client queues (5 s each), pings every 15 s,
// decodes every binary message the service sends and hands the results
// back; a close request, a closed queue, the end of the socket or any
// failure ends it, and the shared flag then turns false.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "asr/cloud/volcengine/volcengine_frames.h"
#include "core/runtime/channel.h"
#include "net/ws/ws_types.h"

namespace orvane::asr::cloud {

// An encoded frame to write, or (none) the request to close.
struct VolcengineQueueItem {
  std::optional<std::string> frame{};
};

struct VolcengineClosed {};
struct VolcengineSocketError {
  std::string message;
};
using VolcengineReaderEvent =
    std::variant<VolcengineServerResponse, VolcengineFrameError, VolcengineClosed, VolcengineSocketError>;

using VolcengineFrameQueue = core::runtime::Sender<VolcengineQueueItem>;
using VolcengineReaderEvents = core::runtime::Receiver<VolcengineReaderEvent>;

boost::asio::awaitable<void> volcengine_io_task(std::unique_ptr<net::WsMessageStream> socket,
                                                core::runtime::Receiver<VolcengineQueueItem> frame_queue,
                                                core::runtime::Sender<VolcengineReaderEvent> responses,
                                                std::shared_ptr<std::atomic<bool>> connection_alive);

}  // namespace orvane::asr::cloud
