#pragma once
// Secrets known by the shape of the text around them rather than by a
// label's colon: Wi-Fi joining text (the QR code's "WIFI:…;P:…;;" and
// "wifi <name> pw …" lines), a login and its password as a pair ("root /
// …"), an XML element named for a password or token,
// session cookies, a wallet's seed phrase, and a one-time code written
// before what it is ("384912 is your login code"). Pure.
#include <string_view>

namespace orvane::total_recall::learning::secret_shapes {

bool holds_shaped_secret(std::string_view text);

}  // namespace orvane::total_recall::learning::secret_shapes
