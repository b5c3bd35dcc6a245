/*
 * Recognises a deep link in a launch's arguments, keeps it as the current list and announces later
 * ones to the windows. The constructor and handle_launch_args share launch_link, so both accept
 * the same form. The mutex guards current_ alone; schemes_ does not change after construction and
 * is read without it.
 */
#include "platform/deep_links.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace orvane::platform {

std::string url_scheme(std::string_view text) {
  const size_t colon = text.find(':');
  // Something must stand on both sides of the colon: ":x" and "https:" both give an empty scheme.
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return {};
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool allowed = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!allowed) return {};
    scheme += static_cast<char>(std::tolower(c));
  }
  return scheme;
}

DeepLinks::DeepLinks(core::EventDelivery& events, std::vector<std::string> schemes,
                     const std::vector<std::string>& launch_args)
    : events_(events), schemes_(std::move(schemes)) {
  if (auto link = launch_link(launch_args)) current_ = {std::move(*link)};
}

std::optional<std::string> DeepLinks::launch_link(const std::vector<std::string>& args) const {
  if (args.size() != 2) return std::nullopt;
  const std::string scheme = url_scheme(args[1]);
  // url_scheme returns lower case, so the comparison works only with schemes registered in lower
  // case.
  if (scheme.empty() || std::find(schemes_.begin(), schemes_.end(), scheme) == schemes_.end()) return std::nullopt;
  return args[1];
}

std::vector<std::string> DeepLinks::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void DeepLinks::forget(std::string_view url) {
  std::lock_guard lock(mutex_);
  std::erase(current_, url);
}

bool DeepLinks::handle_launch_args(const std::vector<std::string>& args) {
  if (!launch_link(args)) return false;
  {
    // The lock ends before the event goes out, so delivery does not run under it, and a listener
    // that asks for current() finds the new link.
    std::lock_guard lock(mutex_);
    current_ = {args[1]};
  }
  const std::string payload =
      nlohmann::json::array({args[1]}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Fire and forget, like every event: a window that is not listening misses it.
  (void)events_.deliver(std::nullopt, kDeepLinkEvent, payload);
  return true;
}

}  // namespace orvane::platform
