/*
 * Supplies the account service's settings, signs member requests and writes the transport-retry
 * log line. Settings come from an override while one is set, otherwise from the built-in base
 * address and the two build-time macros. One mutex guards the override, and callers get a copy, so
 * a later change leaves settings already in hand as they were.
 */
#include "account/account_service.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "config/ai/provider_base_urls.h"
#include "core/digest.h"
#include "core/uuid.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/transport_errors.h"

#ifndef ORVANE_REQUEST_SIGNING_KEY
#define ORVANE_REQUEST_SIGNING_KEY ""
#endif
#ifndef ORVANE_BROWSER_LOGIN_PAGE_URL
#define ORVANE_BROWSER_LOGIN_PAGE_URL ""
#endif

namespace orvane::account {

namespace {

// Retries are logged with the language-model side's, where they began.
constexpr std::string_view kRetryLogTarget = "orvane_desktop_lib::ai";

std::mutex override_mutex;
std::optional<AccountService> override_service;

}  // namespace

AccountService account_service() {
  std::lock_guard lock(override_mutex);
  if (override_service) return *override_service;
  return {std::string(config::kAccountApiBaseUrl), ORVANE_REQUEST_SIGNING_KEY, ORVANE_BROWSER_LOGIN_PAGE_URL};
}

ScopedAccountServiceOverride::ScopedAccountServiceOverride(AccountService service) {
  std::lock_guard lock(override_mutex);
  // Keeps the override it replaces, so nested ones must end in reverse order: with A then B,
  // ending B brings A back, and ending A restores what was there before.
  previous_ = std::exchange(override_service, std::move(service));
}

ScopedAccountServiceOverride::~ScopedAccountServiceOverride() {
  std::lock_guard lock(override_mutex);
  override_service = std::move(previous_);
}

std::string sign_member_request(std::string_view method, std::string_view path, std::string_view api_key,
                                std::string_view timestamp, std::string_view nonce, std::string_view body,
                                std::string_view signing_key) {
  std::string message(method);
  // "post" and "POST" sign alike. The unsigned char parameter matters because toupper is undefined
  // for negative values.
  std::ranges::transform(message, message.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The order is part of the signature. An empty part still adds its newline, so a request without
  // a body signs a message ending in one.
  for (const std::string_view part : {path, api_key, timestamp, nonce, body}) {
    message += '\n';
    message += part;
  }
  return core::hmac_sha256_hex(signing_key, message);
}

std::string new_request_nonce() { return core::uuid_v4_simple(); }

void log_account_api_transport_retry(std::string_view label, std::string_view error, bool refreshed_client) {
  log::warn(kRetryLogTarget, "[{}] transport_retry provider=orvane_api proxy_mode={} http_route={} refreshed_client={} error={}",
            label, net::proxy_mode_name(net::current_proxy_mode()), net::http_route_for_provider("orvane"),
            refreshed_client, net::redact_error_urls(error));
}

}  // namespace orvane::account
