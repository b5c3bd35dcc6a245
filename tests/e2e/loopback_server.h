#pragma once
// The end-to-end host's HTTP server on 127.0.0.1 (an ephemeral port): serves
// the embedded pages, answers the pages' loopback bridge (calls at
// /__orvane/invoke, events as server-sent events from /__orvane/events) and
// hands every other /__test/ request to the host's test controls.
// Each connection runs on a thread of its own; any method may be called from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/embedded_asset_table.h"

namespace orvane::e2e {

struct LoopbackRequest {
  std::string method;
  std::string path;                                 // without the query
  std::function<std::string(std::string_view)> query;  // a decoded query parameter, empty when absent
  std::string body;
};

struct LoopbackResponse {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
};

// A page's call: an argument object as JSON text, or the raw bytes of a
// binary call with the request's "x-orvane-" headers.
struct LoopbackCall {
  std::string window;
  std::string command;
  std::string body;
  bool raw = false;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Blocks until the call's answer is there: {"ok": bool, "value": <result or message>}.
using InvokeHandler = std::function<std::string(const LoopbackCall& call)>;
using ControlHandler = std::function<LoopbackResponse(const LoopbackRequest& request)>;

class LoopbackServer {
 public:
  LoopbackServer(const platform::EmbeddedAssetTable& assets, InvokeHandler invoke, ControlHandler control);
  ~LoopbackServer();

  std::uint16_t port() const;
  // Sends one event to the pages of `window` (empty: every window).
  void send_event(const std::string& window, std::string_view name, std::string_view payload_json);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::e2e
