#pragma once
// Why a channel operation did not go through. The texts are the ones that
// appear in logs and command replies.
#include <string_view>

namespace orvane::core::runtime {

enum class SendError {
  full,          // try_send on a bounded channel with no room
  disconnected,  // every receiver is gone, or the channel was closed
  timed_out,     // send_timeout found no room in time
};

enum class RecvError {
  empty,         // try_recv found nothing
  disconnected,  // nothing queued and every sender is gone, or the channel was closed
  timed_out,     // recv_timeout got nothing in time
};

// "sending on a full channel", "sending on a disconnected channel",
// "timed out waiting on send operation".
std::string_view describe(SendError error);
// "receiving on an empty channel", "receiving on an empty and disconnected
// channel", "timed out waiting on receive operation".
std::string_view describe(RecvError error);

}  // namespace orvane::core::runtime
