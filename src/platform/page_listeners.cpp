#include "platform/page_listeners.h"

#include "json/read_write.h"

namespace orvane::platform {

namespace page_listeners {

constexpr std::string_view kPrefix = R"({"listen":)";
// Event names are short; anything longer is not the bridge's message.
constexpr std::size_t kLongestMessage = 4096;

}  // namespace page_listeners

bool PageListeners::apply(std::string_view window_label, std::string_view message, std::string_view invoke_key) {
  using namespace page_listeners;
  if (!message.starts_with(kPrefix)) return false;
  if (message.size() > kLongestMessage) return true;
  const auto parsed = orvane::json::parse(message);
  if (!parsed || !parsed->is_object()) return true;
  const auto key = parsed->find("key");
  const auto name = parsed->find("listen");
  const auto on = parsed->find("on");
  if (key == parsed->end() || *key != invoke_key || name == parsed->end() || !name->is_string() ||
      on == parsed->end() || !on->is_boolean()) {
    return true;
  }
  std::lock_guard lock(mutex_);
  auto& names = names_[std::string(window_label)];
  if (on->get<bool>()) {
    names.insert(name->get<std::string>());
  } else {
    names.erase(name->get<std::string>());
  }
  return true;
}

void PageListeners::forget(std::string_view window_label) {
  std::lock_guard lock(mutex_);
  if (auto it = names_.find(window_label); it != names_.end()) names_.erase(it);
}

bool PageListeners::listens(std::string_view window_label, std::string_view event_name) const {
  std::lock_guard lock(mutex_);
  const auto it = names_.find(window_label);
  return it != names_.end() && it->second.contains(event_name);
}

}  // namespace orvane::platform
