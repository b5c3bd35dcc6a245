#pragma once
// The application's deep links: the list of current deep-link URLs, and the
// handling of a later launch's arguments. Any thread may call.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/event_delivery.h"

namespace orvane::platform {

inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

class DeepLinks {
 public:
  // `schemes`: the URL schemes registered for the application, lower case.
  // `launch_args`: this process's arguments, program path first; a link the
  // desktop started it with (the same form as a later launch's) is current
  // from the start, without an announcement: no page listens yet.
  DeepLinks(core::EventDelivery& events, std::vector<std::string> schemes,
            const std::vector<std::string>& launch_args = {});

  std::vector<std::string> current() const;
  // `args`: a launch's arguments, program path first. Only a launch with
  // exactly one further argument that is a URL of a registered scheme
  // replaces the current list and announces it on "deep-link://new-url"
  // (a JSON array with the URL) to every window. Returns whether it did.
  bool handle_launch_args(const std::vector<std::string>& args);
  // Drops `url` from the current list (a login callback once it was used).
  void forget(std::string_view url);

 private:
  // The link of a launch: exactly one argument, a URL of a registered scheme.
  std::optional<std::string> launch_link(const std::vector<std::string>& args) const;

  core::EventDelivery& events_;
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::vector<std::string> current_;
};

// The scheme of an absolute URL, lower-cased; empty when `text` is not one.
std::string url_scheme(std::string_view text);

}  // namespace orvane::platform
