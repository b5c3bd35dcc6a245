#pragma once
// The account service's voice-input organiser, reached with the login token.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string_view>

#include "ai/member_organize_request.h"
#include "ai/providers/provider_registry.h"

namespace orvane::ai {

// One organise request: the text and the given context, the revision label
// as a header; the request's API key holds the login token. The time-out
// bounds the wait for the response head; on it the direct client is
// rebuilt and the call fails without a second attempt. A 401 is the
// "AUTH_EXPIRED" failure.
boost::asio::awaitable<ProviderResult> organize_with_orvane_member(const ProviderRequestFields& request,
                                                                   std::string_view text, std::string_view revision,
                                                                   const MemberOrganizeContext& context,
                                                                   std::uint64_t timeout_secs);

}  // namespace orvane::ai
