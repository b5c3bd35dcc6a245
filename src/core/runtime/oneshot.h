#pragma once
// A channel for exactly one value: a reply, a completion or a stop signal.
// The receiver sees `disconnected` when the sender is dropped without
// sending; the sender sees `disconnected` when the receiver is gone (the
// value is then dropped). A task awaits recv_async (core/runtime/task_waits.h).
#include <chrono>
#include <expected>
#include <utility>

#include "core/runtime/channel.h"

namespace orvane::core::runtime {

template <class T>
class OneshotSender;
template <class T>
class OneshotReceiver;
template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot();

template <class T>
class OneshotSender {
 public:
  OneshotSender() = default;
  OneshotSender(OneshotSender&&) noexcept = default;
  OneshotSender& operator=(OneshotSender&&) noexcept = default;

  std::expected<void, SendError> send(T value) && {
    Sender<T> sender = std::move(sender_);
    return sender.try_send(std::move(value));
  }

 private:
  friend std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot<T>();
  explicit OneshotSender(Sender<T> sender) : sender_(std::move(sender)) {}

  Sender<T> sender_;
};

template <class T>
class OneshotReceiver {
 public:
  OneshotReceiver() = default;
  OneshotReceiver(OneshotReceiver&&) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&&) noexcept = default;

  // Blocking forms for OS threads.
  std::expected<T, RecvError> recv() const { return receiver_.recv(); }
  std::expected<T, RecvError> recv_timeout(std::chrono::nanoseconds limit) const { return receiver_.recv_timeout(limit); }
  std::expected<T, RecvError> try_recv() const { return receiver_.try_recv(); }

  // The underlying channel end, for recv_async.
  const Receiver<T>& channel() const { return receiver_; }

 private:
  friend std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot<T>();
  explicit OneshotReceiver(Receiver<T> receiver) : receiver_(std::move(receiver)) {}

  Receiver<T> receiver_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
  auto [sender, receiver] = bounded_channel<T>(1);
  return {OneshotSender<T>(std::move(sender)), OneshotReceiver<T>(std::move(receiver))};
}

}  // namespace orvane::core::runtime
