#pragma once
// The correction entry: one correction through the dispatch, retried once
// on a fresh HTTP client after a transport failure, with a content-safety
// refusal and an empty answer turned into the given text.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ai/providers/provider_registry.h"
#include "core/events.h"

namespace orvane::ai {

struct CorrectionOutcome {
  std::optional<TokenUsage> usage;
  std::uint64_t elapsed_ms = 0;  // from before the first attempt to the answer
  std::string text;              // the answer, or the given text in a fallback
};

struct CorrectedText {
  std::string text;
  bool corrected = false;  // false: the correction failed and `text` is the given one
  std::optional<TokenUsage> usage;
};

// The correction test command's entry: the error of the last attempt comes
// back unchanged.
boost::asio::awaitable<std::expected<CorrectionOutcome, ProviderError>> correct_with_transport_recovery(
    const CorrectionRequest& request, std::string_view text);

// The dictation's entry; never fails. An expired sign-in is told to the
// windows through `events` (null: nobody to tell yet).
boost::asio::awaitable<CorrectedText> correct_text(const CorrectionRequest& request, std::string text,
                                                   core::EventBus* events);

}  // namespace orvane::ai
