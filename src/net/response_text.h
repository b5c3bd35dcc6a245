#pragma once
// An HTTP body read as text by the charset its Content-Type declares (UTF-8
// when it declares none or one this machine does not know); sequences that
// are not valid in that charset become U+FFFD. Pure; any thread.
#include <optional>
#include <string>
#include <string_view>

#include "net/http_types.h"

namespace orvane::net {

std::string decode_body_text(std::string_view body, const std::optional<std::string>& content_type);
// The response's body, decoded so.
std::string body_text(const HttpResponse& response);
// The body through the named ICU converter (UTF-8 when ICU has none of that name).
std::string decode_with_converter(std::string_view body, std::string_view converter_name);

}  // namespace orvane::net
