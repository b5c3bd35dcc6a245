#pragma once
// One type for every byte stream a WebSocket runs over (TCP, TLS, TLS inside
// a TLS tunnel), so Beast's WebSocket stream and Asio's TLS stream are each
// compiled once whatever the route; every extra stream kind they were
// compiled for cost the build tens of seconds.
//
// Reads and writes reach the real stream through virtual calls, the caller's
// completion handler boxed. The box carries the handler's executor and
// cancellation slot, so a completion runs where it would have and a caller's
// cancellation still reaches the socket operation. Streams are wrapped with
// any_byte_stream() (any_byte_stream_of.h).
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <utility>

namespace orvane::net::detail {

// The buffers of one scatter/gather call, copied so the operation owns them.
// Empty ones are dropped; past the 16th the rest wait for the caller's next
// call, which a read_some or write_some may always ask of it.
template <class Buffer>
class BufferList {
 public:
  static constexpr std::size_t kMaxBuffers = 16;

  template <class Sequence>
  explicit BufferList(const Sequence& buffers) {
    const auto end = boost::asio::buffer_sequence_end(buffers);
    for (auto it = boost::asio::buffer_sequence_begin(buffers); it != end && count_ < kMaxBuffers; ++it) {
      const Buffer buffer(*it);
      if (buffer.size() != 0) items_[count_++] = buffer;
    }
  }

  const Buffer* begin() const { return items_.data(); }
  const Buffer* end() const { return items_.data() + count_; }

 private:
  std::array<Buffer, kMaxBuffers> items_{};
  std::size_t count_ = 0;
};

// A completion handler of any type behind one type, keeping what Asio asks
// of a handler: its executor (else the stream's) and its cancellation slot.
template <class... Args>
class ErasedHandler {
 public:
  using executor_type = boost::asio::any_io_executor;
  using cancellation_slot_type = boost::asio::cancellation_slot;

  template <class Handler>
  ErasedHandler(Handler handler, const executor_type& stream_executor)
      : executor_(boost::asio::get_associated_executor(handler, stream_executor)),
        slot_(boost::asio::get_associated_cancellation_slot(handler)),
        box_(std::make_unique<Box<Handler>>(std::move(handler))) {}

  executor_type get_executor() const noexcept { return executor_; }
  cancellation_slot_type get_cancellation_slot() const noexcept { return slot_; }

  void operator()(Args... args) {
    const std::unique_ptr<Base> box = std::move(box_);
    box->complete(std::move(args)...);
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void complete(Args... args) = 0;
  };
  template <class Handler>
  struct Box final : Base {
    explicit Box(Handler h) : handler(std::move(h)) {}
    void complete(Args... args) override { std::move(handler)(std::move(args)...); }
    Handler handler;
  };

  executor_type executor_;
  cancellation_slot_type slot_;
  std::unique_ptr<Base> box_;
};

class AnyByteStream {
 public:
  using executor_type = boost::asio::any_io_executor;
  // What Asio's TLS stream reaches through: the layers below stay behind the erasure.
  using lowest_layer_type = AnyByteStream;
  using IoHandler = ErasedHandler<boost::system::error_code, std::size_t>;
  using TeardownHandler = ErasedHandler<boost::system::error_code>;

  // The real stream, one implementation per stream kind.
  class Layer {
   public:
    virtual ~Layer() = default;
    virtual void async_read_some(BufferList<boost::asio::mutable_buffer> buffers, IoHandler handler) = 0;
    virtual void async_write_some(BufferList<boost::asio::const_buffer> buffers, IoHandler handler) = 0;
    // Beast's end of a closed WebSocket connection, as it does it for the real stream.
    virtual void async_teardown(boost::beast::role_type role, TeardownHandler handler) = 0;
    // Closes the socket at the bottom.
    virtual void close_socket() = 0;
  };

  AnyByteStream(std::unique_ptr<Layer> layer, executor_type executor)
      : layer_(std::move(layer)), executor_(std::move(executor)) {}

  executor_type get_executor() const noexcept { return executor_; }
  lowest_layer_type& lowest_layer() noexcept { return *this; }
  const lowest_layer_type& lowest_layer() const noexcept { return *this; }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    using Buffers = BufferList<boost::asio::mutable_buffer>;
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const Buffers& list) { layer_->async_read_some(list, IoHandler(std::move(handler), executor_)); },
        token, Buffers(buffers));
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    using Buffers = BufferList<boost::asio::const_buffer>;
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const Buffers& list) { layer_->async_write_some(list, IoHandler(std::move(handler), executor_)); },
        token, Buffers(buffers));
  }

  // Found by Beast's WebSocket stream through argument-dependent lookup.
  template <class Handler>
  friend void async_teardown(boost::beast::role_type role, AnyByteStream& stream, Handler&& handler) {
    stream.layer_->async_teardown(role, TeardownHandler(std::forward<Handler>(handler), stream.executor_));
  }
  friend void beast_close_socket(AnyByteStream& stream) { stream.layer_->close_socket(); }

 private:
  std::unique_ptr<Layer> layer_;
  executor_type executor_;
};

}  // namespace orvane::net::detail
