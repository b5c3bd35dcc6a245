#pragma once
// Whether a chat turn's failure is its stop. What a failed turn shows is the
// model service's failure class (net/model_failure.h). Pure; any thread.
#include <string_view>

#include "core/runtime/cancellation_token.h"

namespace orvane::chat {

// The stop was asked for, or the text is "cancelled" in any ASCII case.
bool is_cancellation_error(std::string_view failure, const core::runtime::CancellationToken& stop);

}  // namespace orvane::chat
