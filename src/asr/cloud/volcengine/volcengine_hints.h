#pragma once
// Chinese hints for Volcengine's connection and streaming failures, and for
// an opening handshake the service refused. Pure apart from one warning line
// per refused handshake; any thread.
#include <string>
#include <string_view>

#include "net/ws/ws_types.h"

namespace orvane::asr::cloud {

// Access refused (403, "Forbidden"), else the generic hint with "火山引擎" in front.
std::string humanize_volcengine_stream_error(std::string_view text);

std::string humanize_volcengine_connect_error(std::string_view text);

// A refusal with the service's reply: its X-Api-* headers and body decide
// (overdue account, service not enabled, bad credentials), then the status.
// Any other failure: its text through humanize_volcengine_connect_error.
std::string volcengine_handshake_rejection_message(const net::WsConnectError& failure);

}  // namespace orvane::asr::cloud
