#pragma once
// An HTTP pass-through on 127.0.0.1 in front of a server on this machine
// (a model server from tests/peers, say) that keeps every request as it
// came: a test reads the raw bodies where the server's own journal leaves
// parts out. Each request is forwarded whole and its answer sent back
// whole, status, content type and body, so streamed answers arrive at once.
#include <memory>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace orvane::test {

class RecordingPassThrough {
 public:
  // `upstream`: "http://127.0.0.1:<port>", no trailing slash.
  explicit RecordingPassThrough(std::string upstream);
  ~RecordingPassThrough();
  RecordingPassThrough(const RecordingPassThrough&) = delete;
  RecordingPassThrough& operator=(const RecordingPassThrough&) = delete;

  // "http://127.0.0.1:<port>" of the pass-through, no trailing slash.
  std::string base_url() const;
  // Every request received so far, in order, bodies as sent.
  std::vector<RecordedRequest> requests() const;

 private:
  std::unique_ptr<HttpTestServer> server_;
};

}  // namespace orvane::test
