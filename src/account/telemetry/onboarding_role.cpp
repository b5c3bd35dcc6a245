#include "account/telemetry/onboarding_role.h"

#include <array>
#include <chrono>
#include <utility>

#include "account/account_request.h"
#include "account/telemetry/app_identity.h"
#include "core/platform_info.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "core/version.h"
#include "json/record.h"
#include "net/transport_errors.h"

namespace orvane::account {

namespace onboarding_role {

struct RoleKey {
  std::string_view key;
  std::string_view accepted;
};

// The screen's fifteen in its order, two accepted without being offered, two aliases.
constexpr std::array<RoleKey, 19> kRoleKeys{{
    {"sales", "sales"},           {"support", "support"},     {"marketing", "marketing"},
    {"operations", "operations"}, {"recruiting", "recruiting"}, {"consultant", "consultant"},
    {"founder", "founder"},       {"product", "product"},     {"creator", "creator"},
    {"writer", "writer"},         {"educator", "educator"},   {"legal", "legal"},
    {"developer", "developer"},   {"student", "student"},     {"other", "other"},
    {"manager", "manager"},       {"designer", "designer"},   {"marketing_creator", "marketing"},
    {"consultant_freelancer", "consultant"},
}};

constexpr std::string_view kOtherKey = "other";
constexpr std::size_t kMaxDetailChars = 160;

constexpr AccountRequestLog kRoleLog{.retry_name = "OnboardingRole", .network_error = {}, .retry_network_error = {}};

struct OnboardingRolePayload {
  std::string anonymous_user_id;
  std::string role_key;
  std::optional<std::string> role_detail;
  std::uint32_t onboarding_flow_version = 0;
  std::string app_version;
  std::string platform;
  std::optional<std::string> system_locale;
};

}  // namespace onboarding_role

}  // namespace orvane::account

template <>
struct orvane::json::RecordTraits<orvane::account::onboarding_role::OnboardingRolePayload> {
  using R = orvane::account::onboarding_role::OnboardingRolePayload;
  static constexpr std::string_view name = "OnboardingRolePayload";
  static constexpr auto fields =
      std::tuple{field("anonymous_user_id", &R::anonymous_user_id), field("role_key", &R::role_key),
                 field("role_detail", &R::role_detail), field("onboarding_flow_version", &R::onboarding_flow_version),
                 field("app_version", &R::app_version), field("platform", &R::platform),
                 field("system_locale", &R::system_locale)};
};

namespace orvane::account {

Result<std::string> parse_onboarding_role_key(std::string_view key) {
  for (const auto& entry : onboarding_role::kRoleKeys) {
    if (entry.key == key) return std::string(entry.accepted);
  }
  return fail("invalid role key");
}

Result<std::optional<std::string>> validate_onboarding_role_detail(std::string_view accepted_key,
                                                                   const std::optional<std::string>& detail) {
  if (accepted_key != onboarding_role::kOtherKey) return std::optional<std::string>();
  const std::string_view trimmed = detail ? core::trim_white_space(*detail) : std::string_view();
  if (trimmed.empty()) return fail("role detail is required");
  if (core::count_chars(trimmed) > onboarding_role::kMaxDetailChars) return fail("role detail is too long");
  return std::optional<std::string>(std::string(trimmed));
}

boost::asio::awaitable<Result<void>> submit_onboarding_role(OnboardingRole role) {
  auto key = parse_onboarding_role_key(role.role_key);
  if (!key) co_return fail(std::move(key.error()));
  auto detail = validate_onboarding_role_detail(*key, role.role_detail);
  if (!detail) co_return fail(std::move(detail.error()));
  auto lookup = [] { return load_or_create_app_identity(); };
  std::optional<std::string> user_id = co_await core::runtime::spawn_blocking(std::move(lookup));
  if (!user_id) co_return fail("missing anonymous user id");

  const onboarding_role::OnboardingRolePayload payload{std::move(*user_id),
                                                       std::move(*key),
                                                       std::move(*detail),
                                                       role.onboarding_flow_version,
                                                       kAppVersion,
                                                       core::platform_info().platform,
                                                       std::move(role.system_locale)};
  net::HttpRequest request;
  request.method = "POST";
  request.url = account_url("/v1/onboarding/role");
  request.headers = {{"Content-Type", "application/json"}};
  request.body = json::write_compact(payload);
  request.timeout = std::chrono::seconds(10);
  auto response = co_await send_account_request_stream(std::move(request), onboarding_role::kRoleLog);
  if (!response) co_return fail(net::describe_request_error(response.error()));
  const auto status = response->head().status;  // the body is not read
  if (status < 200 || status > 299) co_return fail("HTTP " + status_text(status));
  co_return Result<void>{};
}

}  // namespace orvane::account
