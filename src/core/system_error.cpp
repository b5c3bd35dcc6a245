#include "core/system_error.h"

namespace orvane::core {

std::string system_error_text(int error_number) {
  return system_error_text(std::error_code(error_number, std::generic_category()));
}

std::string system_error_text(const std::error_code& error) {
  // Without fmt: the sandbox runner, which links this, loads no formatting library.
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace orvane::core
