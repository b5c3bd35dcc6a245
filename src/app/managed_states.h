#pragma once
// The application's managed values, looked up by type: AppState and the
// small start-up states are registered once during setup and live as long
// as the application. Commands and tasks reach them through the
// application handle. Any thread.
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace orvane::app {

class ManagedStates {
 public:
  // false when a value of that type is registered already (it stays).
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  // Nothing before registration.
  template <class T>
  std::shared_ptr<T> try_get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace orvane::app
