#pragma once
// Wraps a real stream (a TCP socket, or a TLS stream over an AnyByteStream)
// as an AnyByteStream. Include only where a stream kind is wrapped: it pulls
// in Beast's teardown for that kind.
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <memory>
#include <utility>

#include "net/ws/any_byte_stream.h"

namespace orvane::net::detail {

template <class Stream>
class StreamLayer final : public AnyByteStream::Layer {
 public:
  explicit StreamLayer(Stream stream) : stream_(std::move(stream)) {}

  void async_read_some(BufferList<boost::asio::mutable_buffer> buffers, AnyByteStream::IoHandler handler) override {
    stream_.async_read_some(buffers, std::move(handler));
  }
  void async_write_some(BufferList<boost::asio::const_buffer> buffers, AnyByteStream::IoHandler handler) override {
    stream_.async_write_some(buffers, std::move(handler));
  }
  void async_teardown(boost::beast::role_type role, AnyByteStream::TeardownHandler handler) override {
    using boost::beast::websocket::async_teardown;
    async_teardown(role, stream_, std::move(handler));
  }
  void close_socket() override { boost::beast::close_socket(boost::beast::get_lowest_layer(stream_)); }

 private:
  Stream stream_;
};

template <class Stream>
AnyByteStream any_byte_stream(Stream stream) {
  auto executor = stream.get_executor();
  return AnyByteStream(std::make_unique<StreamLayer<Stream>>(std::move(stream)), std::move(executor));
}

}  // namespace orvane::net::detail
