#pragma once
// A stand-in for the maker's analytics collector on 127.0.0.1: POST "/events"
// answers the scripted replies only when "x-signature" is the HMAC-SHA256,
// under the collector's key, of "x-timestamp" followed by the exact bytes
// received; any other request is refused with 401 "bad signature". Unscripted
// it answers 404. Every request is recorded. Any thread.
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

class FakeAnalyticsCollector {
 public:
  explicit FakeAnalyticsCollector(std::string signing_key);

  std::string base_url() const { return server_.url(""); }
  void reply(HttpReply reply) { server_.on("POST", "/events", std::move(reply)); }
  std::vector<RecordedRequest> requests() const { return server_.requests(); }
  bool wait_for_requests(std::size_t count) const { return server_.wait_for_requests(count); }

 private:
  HttpTestServer server_;
};

}  // namespace orvane::test
