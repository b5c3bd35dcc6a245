#pragma once
// The text of an operating-system error as messages show it after their
// fixed prefix, e.g. "No space left on device (os error 28)".
#include <string>
#include <system_error>

namespace orvane::core {

std::string system_error_text(int error_number);
std::string system_error_text(const std::error_code& error);

}  // namespace orvane::core
