/*
 * Tells a stop from a failure; once stopped, the text no longer matters.
 */
#include "chat/errors.h"

#include "core/text.h"

namespace orvane::chat {

bool is_cancellation_error(std::string_view failure, const core::runtime::CancellationToken& stop) {
  return stop.is_cancelled() || core::ascii_lower(failure) == "cancelled";
}

}  // namespace orvane::chat
