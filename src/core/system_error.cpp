#include "core/system_error.h"

#include <fmt/format.h>

namespace orvane::core {

std::string system_error_text(int error_number) {
  return system_error_text(std::error_code(error_number, std::generic_category()));
}

std::string system_error_text(const std::error_code& error) {
  return fmt::format("{} (os error {})", error.message(), error.value());
}

}  // namespace orvane::core
