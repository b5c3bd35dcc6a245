#pragma once
// Keeping secrets out of logs and error texts.
#include <string>
#include <string_view>

namespace orvane::net {

// The URL with the values of secret-looking query parameters (key, token,
// secret, signature, password, auth ...) and any password in its user
// information replaced by "***". Texts that are not URLs come back unchanged.
std::string redact_url_secrets(std::string_view url);

// Whether a query parameter, header or JSON member of this name carries a
// secret (compared without regard to ASCII case).
bool is_secret_name(std::string_view name);

}  // namespace orvane::net
