/*
 * Installs a gate that recomputes the hex HMAC over timestamp and body, passing a matching request
 * on to the scripted reply and answering any other itself.
 */
#include "support/fake_analytics_collector.h"

#include <utility>

#include "core/digest.h"

namespace orvane::test {

FakeAnalyticsCollector::FakeAnalyticsCollector(std::string signing_key) {
  server_.set_gate([key = std::move(signing_key)](const RecordedRequest& request) -> std::optional<HttpReply> {
    const std::string expected = core::hmac_sha256_hex(key, request.header("x-timestamp") + request.body);
    if (request.header("x-signature") == expected) return std::nullopt;
    return HttpReply::text("bad signature", 401);
  });
}

}  // namespace orvane::test
