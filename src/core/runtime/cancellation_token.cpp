#include "core/runtime/cancellation_token.h"

namespace orvane::core::runtime {

CancellationToken::State::State() {
  // Runs after the flag is set, so a waiter checking the flag under the lock
  // either sees it or is already on the list.
  wake_waiting.emplace(source.get_token(), [this] {
    std::lock_guard lock(mutex);
    waiting.wake_all();
  });
}

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

void CancellationToken::cancel() const { state_->source.request_stop(); }

CancellationToken CancellationToken::child() const {
  CancellationToken child;
  // The child's state holds the link: when the child goes, the parent forgets it.
  std::weak_ptr<State> weak_child = child.state_;
  child.state_->follow_parent.emplace(state_->source.get_token(), [weak_child] {
    if (auto state = weak_child.lock()) state->source.request_stop();
  });
  return child;
}

CancellationRegistration CancellationToken::on_cancel(std::function<void()> callback) const {
  return CancellationRegistration(
      state_, std::make_unique<std::stop_callback<std::function<void()>>>(state_->source.get_token(), std::move(callback)));
}

}  // namespace orvane::core::runtime
