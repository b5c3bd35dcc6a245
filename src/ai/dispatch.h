#pragma once
// The one switch between the correction entry and the providers: the text
// becomes the user message and the request goes to its kind's entry.
#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

#include "ai/providers/provider_registry.h"

namespace orvane::ai {

// "ASR 原文：", a line feed, then the text.
std::string correction_user_message(std::string_view text);

// Runs the provider of `request.provider` once and returns its result
// unchanged; no retry, no time limit and no logging of its own.
boost::asio::awaitable<ProviderResult> correct_with_provider(const CorrectionRequest& request, std::string_view text);

}  // namespace orvane::ai
