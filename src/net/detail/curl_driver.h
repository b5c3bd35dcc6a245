#pragma once
// The thread that runs one client's curl multi handle: it owns the
// connection pool and every transfer's callbacks. Other threads talk to it
// through submit / cancel / resume, which queue a command and wake it.
#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/result.h"
#include "net/detail/curl_transfer.h"

namespace orvane::net::detail {

using Transfer = HttpBodyStream::Transfer;

class CurlDriver {
 public:
  static Result<std::shared_ptr<CurlDriver>> start(std::size_t max_cached_connections);
  ~CurlDriver();
  CurlDriver(const CurlDriver&) = delete;
  CurlDriver& operator=(const CurlDriver&) = delete;

  // Any thread.
  void submit(std::shared_ptr<Transfer> transfer);
  void cancel(std::shared_ptr<Transfer> transfer);
  void resume(std::shared_ptr<Transfer> transfer);

 private:
  enum class Op { submit, cancel, resume };
  struct Command {
    Op op;
    std::shared_ptr<Transfer> transfer;
  };

  explicit CurlDriver(CURLM* multi);
  void run();
  void apply(Command& command);
  void post(Op op, std::shared_ptr<Transfer> transfer);
  void finish_done_transfers();

  CURLM* multi_;
  std::mutex mutex_;
  std::vector<Command> inbox_;
  bool stopping_ = false;
  std::thread thread_;
  // Driver thread only.
  std::unordered_set<std::shared_ptr<Transfer>> running_;
};

}  // namespace orvane::net::detail
