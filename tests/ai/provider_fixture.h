#pragma once
// A correction provider against the scripted language-model service: the
// runtime, the service (which also stands in for the account service), and
// one call through the dispatch or through the correction entry.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/account_service.h"
#include "ai/corrector/correction_entry.h"
#include "ai/dispatch.h"
#include "net/run_task.h"
#include "support/fake_language_model_server.h"
#include "provider_kind.h"

namespace orvane::ai::provider_test {

inline constexpr std::string_view kSigningKey = "0123456789abcdef0123456789abcdef";
inline constexpr std::string_view kSpoken = "今天天汽很好";
// A reply head this late misses a one-second limit even when a busy machine
// fires the client's timer late.
inline constexpr std::chrono::milliseconds kPastTheLimit{5000};

class ProviderFixture : public ::testing::Test {
 protected:
  explicit ProviderFixture(core::runtime::RuntimeOptions options = net::testing::two_workers()) : runtime(options) {}

  // A request of `kind` to the stand-in (its Chat Completions base unless
  // `endpoint` says otherwise) with a short prompt and the tool on.
  CorrectionRequest request(Kind kind, std::string model,
                            std::optional<std::string> endpoint = std::nullopt) const {
    ProviderRequestFields fields{.model = std::move(model), .api_key = "sk-test"};
    fields.endpoint = endpoint ? std::move(endpoint) : server.base_url();
    CorrectionRequest built = new_correction_request(*kind, std::move(fields), /*use_function_call=*/true);
    built.system_prompt = "纠正错别字。";
    return built;
  }

  // One provider call, no retry.
  ProviderResult call(const CorrectionRequest& request) {
    return net::testing::run_task(runtime, [&] { return correct_with_provider(request, kSpoken); });
  }
  // Through the correction entry, as the correction test command runs it.
  std::expected<CorrectionOutcome, ProviderError> recover(const CorrectionRequest& request) {
    return net::testing::run_task(runtime, [&] { return correct_with_transport_recovery(request, kSpoken); });
  }

  // The body of the only request the service received.
  nlohmann::json sent_body() const {
    const auto requests = server.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.back().body);
  }

  core::runtime::Runtime runtime;
  test::FakeLanguageModelServer server;
  account::ScopedAccountServiceOverride account{{server.root_url(), std::string(kSigningKey)}};
};

}  // namespace orvane::ai::provider_test
