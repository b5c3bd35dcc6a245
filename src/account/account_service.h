#pragma once
// The maker's account service as this build reaches it: its base address and
// the key that signs requests made with a personal API key, and the page of
// its browser login. The key (ORVANE_REQUEST_SIGNING_KEY) and the page
// (ORVANE_BROWSER_LOGIN_PAGE_URL) are build settings, empty unless the build
// is given them; the key is never sent or logged. Any thread.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::account {

struct AccountService {
  std::string base_url;     // scheme and host, no trailing "/"
  std::string signing_key;  // 32 printable ASCII characters; empty: signed requests are refused
  std::string browser_login_page_url{};  // empty: this edition offers no browser login
};

AccountService account_service();

// Points the account service at a stand-in while it lives (tests).
class ScopedAccountServiceOverride {
 public:
  explicit ScopedAccountServiceOverride(AccountService service);
  ~ScopedAccountServiceOverride();
  ScopedAccountServiceOverride(const ScopedAccountServiceOverride&) = delete;
  ScopedAccountServiceOverride& operator=(const ScopedAccountServiceOverride&) = delete;

 private:
  std::optional<AccountService> previous_;
};

// HMAC-SHA256 under `signing_key` of the upper-cased method, the path, the
// API key, the time stamp, the nonce and the body, joined by line feeds; 64
// lower-case hexadecimal digits.
std::string sign_member_request(std::string_view method, std::string_view path, std::string_view api_key,
                                std::string_view timestamp, std::string_view nonce, std::string_view body,
                                std::string_view signing_key);
// A version-4 UUID as 32 lower-case hexadecimal digits.
std::string new_request_nonce();

// The warning of a transport retry to the account service:
// "[<label>] transport_retry provider=orvane_api proxy_mode=... http_route=... refreshed_client=... error=...".
void log_account_api_transport_retry(std::string_view label, std::string_view error, bool refreshed_client);

}  // namespace orvane::account
