#pragma once
// Secrets in their issuers' own formats (a service's key prefix and length,
// a private key block, a JWT, a Bearer credential) and the published forms
// that look alike but are made to be shown (certificates, public keys,
// signatures, fingerprints, digests, publishable keys, embedded images).
// One table each: add an issuer's or a publisher's form as a row. Pure.
#include <string_view>
#include <vector>

#include "total_recall/learning/secret_links.h"

namespace orvane::total_recall::learning::secret_issuers {

// Whether the text holds a secret in an issuer's format.
bool holds_issued_secret(std::string_view text);

// The spans of published material in the text.
std::vector<secret_links::Span> published_spans(std::string_view text);

}  // namespace orvane::total_recall::learning::secret_issuers
