#pragma once
// Tells the account service that this installation's anonymous identity
// belongs to the account now signed in, after every login and every
// restored session; on success the "account_linked" event follows. Nothing
// is recorded and nothing is retried later. Runtime workers.
#include <boost/asio/awaitable.hpp>

#include <string>

#include "account/telemetry/telemetry_context.h"

namespace orvane::account {

// `source`: where the link was started ("desktop_startup", "desktop_login", ...).
boost::asio::awaitable<void> link_anonymous_identity(TelemetryContext context, std::string token, std::string source);

// Starts the link as a detached task.
void start_identity_link(const TelemetryContext& context, std::string token, std::string source);

}  // namespace orvane::account
