#pragma once
// The standard provider call: the eighteen steps every correction through a
// model API takes (preconditions, URL, messages, body, request log, client,
// headers, send with time-out, status check, read body, parse JSON, status
// log, error field, parse correction, safety check, usage, text check,
// result). A provider's entry states only where it differs, through the
// hooks of its `CorrectionShape`; `run_standard_call` does the rest.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <string>
#include <string_view>

#include "ai/providers/provider_registry.h"
#include "core/result.h"
#include "net/http_client.h"

namespace orvane::ai {

boost::asio::awaitable<ProviderResult> run_standard_call(const LanguageModelProvider& entry, const ProviderCall& call);

// The whole body, in at most `limit`: a body that stalls must not hold the
// dictation that waits for it.
boost::asio::awaitable<Result<std::string>> read_body_within(net::HttpBodyStream& stream, std::chrono::seconds limit);

// The endpoint, or the built-in base URL of the entry.
std::string_view base_url(const CorrectionRequest& request, const LanguageModelProvider& entry);

}  // namespace orvane::ai
