#pragma once
// Speech providers' error texts can carry request URLs and credentials;
// they are redacted before a log line, a record or an event shows them.
#include <string>
#include <string_view>

namespace orvane::dictation {

// URLs become "***" (with the client's "for url (...)" notes removed);
// bearer tokens, "sk-" keys and the values of key, token, secret, password,
// signature and auth fields become "***".
std::string redact_provider_error(std::string_view text);

}  // namespace orvane::dictation
