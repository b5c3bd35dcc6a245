#pragma once
// Which events each window's page listens for, as the page's bridge script
// tells it: a page hears an event only when it has a listener for its name,
// so a window with none is never asked to run the delivery. The bridge sends
// {"listen": name, "on": true|false, "key": invoke key} when the first
// listener of a name comes and when the last goes. Any thread.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace orvane::platform {

class PageListeners {
 public:
  // Applies `message` when it is the bridge's listen message with the right
  // key; true when it was a listen message at all (with the key or not), so
  // that it goes no further.
  bool apply(std::string_view window_label, std::string_view message, std::string_view invoke_key);
  // The window's page reloads or closes: its listeners are gone with it.
  void forget(std::string_view window_label);
  bool listens(std::string_view window_label, std::string_view event_name) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> names_;  // by window label
};

}  // namespace orvane::platform
