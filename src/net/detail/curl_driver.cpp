/*
 * Runs curl transfers on one dedicated thread, which alone adds, drives and removes their easy
 * handles. Calls from other threads go through post, which queues a command under the mutex and
 * wakes the poll; run swaps the queue out, applies the commands, lets curl do its work and
 * completes what has finished. The running set keeps a reference to each transfer until it
 * completes, is cancelled or the driver stops.
 */
#include "net/detail/curl_driver.h"

#include <mutex>

#include "core/runtime/thread_name.h"

namespace orvane::net::detail {

namespace {
void init_curl_once() {
  // Concurrent first starts wait here until the global setup is done, so none uses curl before it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

Result<std::shared_ptr<CurlDriver>> CurlDriver::start(std::size_t max_cached_connections) {
  init_curl_once();
  CURLM* multi = curl_multi_init();
  if (!multi) return fail("cannot create the curl connection pool");
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(max_cached_connections));
  return std::shared_ptr<CurlDriver>(new CurlDriver(multi));
}

CurlDriver::CurlDriver(CURLM* multi) : multi_(multi) {
  thread_ = std::thread([this] { run(); });
}

CurlDriver::~CurlDriver() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(multi_);
  thread_.join();
  // Only after the join, because the thread still removes its handles from the pool on the way
  // out.
  curl_multi_cleanup(multi_);
}

void CurlDriver::submit(std::shared_ptr<Transfer> transfer) { post(Op::submit, std::move(transfer)); }
void CurlDriver::cancel(std::shared_ptr<Transfer> transfer) { post(Op::cancel, std::move(transfer)); }
void CurlDriver::resume(std::shared_ptr<Transfer> transfer) { post(Op::resume, std::move(transfer)); }

void CurlDriver::post(Op op, std::shared_ptr<Transfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    inbox_.push_back(Command{op, std::move(transfer)});
  }
  curl_multi_wakeup(multi_);
}

void CurlDriver::run() {
  core::runtime::set_current_thread_name("orvane-http");
  std::vector<Command> commands;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      // Swapping the queue out means commands are applied without the lock, so a callback may post
      // again without deadlock.
      commands.swap(inbox_);
    }
    for (auto& command : commands) apply(command);
    commands.clear();
    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    finish_done_transfers();
    // A wakeup sent before this poll begins still ends it, so a command posted meanwhile does not
    // wait out the second.
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
  for (const auto& transfer : running_) {
    curl_multi_remove_handle(multi_, transfer->easy);
    transfer->abandon();
  }
  running_.clear();
}

void CurlDriver::apply(Command& command) {
  auto& transfer = command.transfer;
  switch (command.op) {
    case Op::submit:
      if (curl_multi_add_handle(multi_, transfer->easy) == CURLM_OK) {
        running_.insert(transfer);
      } else {
        transfer->complete(CURLE_FAILED_INIT);
      }
      break;
    case Op::cancel:
      // A transfer that has already finished is no longer in the set, so a late cancel does
      // nothing.
      if (running_.erase(transfer) != 0) {
        curl_multi_remove_handle(multi_, transfer->easy);
        transfer->abandon();
      }
      break;
    case Op::resume:
      if (running_.contains(transfer)) curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
      break;
  }
}

void CurlDriver::finish_done_transfers() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    // Copied now because removing the handle invalidates the message.
    const CURLcode code = message->data.result;
    Transfer* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    curl_multi_remove_handle(multi_, easy);
    auto found = std::ranges::find_if(running_, [raw](const auto& t) { return t.get() == raw; });
    if (found == running_.end()) continue;
    // Keeps the transfer alive past the erase, which may drop the last other reference.
    auto transfer = *found;
    running_.erase(found);
    transfer->complete(code);
  }
}

}  // namespace orvane::net::detail
