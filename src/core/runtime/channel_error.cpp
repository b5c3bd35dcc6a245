/*
 * Maps channel errors to fixed texts; the views refer to string literals, so they stay valid as
 * long as the program runs.
 */
#include "core/runtime/channel_error.h"

namespace orvane::core::runtime {

std::string_view describe(SendError error) {
  switch (error) {
    case SendError::full:
      return "sending on a full channel";
    case SendError::disconnected:
      return "sending on a disconnected channel";
    case SendError::timed_out:
      return "timed out waiting on send operation";
  }
  // Reached only by a value that is none of the enumerators, since each case above returns.
  return "sending failed";
}

std::string_view describe(RecvError error) {
  switch (error) {
    case RecvError::empty:
      return "receiving on an empty channel";
    case RecvError::disconnected:
      return "receiving on an empty and disconnected channel";
    case RecvError::timed_out:
      return "timed out waiting on receive operation";
  }
  return "receiving failed";
}

}  // namespace orvane::core::runtime
