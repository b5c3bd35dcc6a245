#pragma once
// A socket operation ended by its task's abort or by a time limit unwinds like
// every other wait of a task: it must not read as a transport failure, or a
// time limit around it would report that failure instead of the time-out.
// Only for streams that nothing else closes under a pending operation.
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace orvane::net::detail {

inline void rethrow_if_aborted(const boost::system::error_code& error) {
  if (error == boost::asio::error::operation_aborted) throw boost::system::system_error(error);
}

}  // namespace orvane::net::detail
