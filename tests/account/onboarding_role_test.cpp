/*
 * Checks how a user's role choice is validated and sent. Two functions are tested on their own
 * first: one maps a role key to the accepted key, the other trims and limits the free-text detail.
 * The `submit_onboarding_role` command is then run against a fake service, which shows the same
 * rules applied before an identity is created or a request is sent.
 */
#include <gmock/gmock.h>

#include "account/telemetry/onboarding_role.h"
#include "account_fixture.h"

namespace orvane::account {
namespace {

using nlohmann::json;
using test::AccountRoute;
using test::HttpReply;
using ::testing::IsEmpty;

// "字" takes three bytes in UTF-8, so 160 of them are 480 bytes; that this length passes shows that
// the limit counts characters, not bytes.
std::string chinese(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "字";
  return text;
}

TEST(OnboardingRoleKeys, TheTableWithItsAliasesAndNothingElse) {
  // Two keys are aliases: "marketing_creator" is reported as "marketing" and
  // "consultant_freelancer" as "consultant". The others map to themselves.
  const std::pair<const char*, const char*> accepted[] = {
      {"sales", "sales"},         {"support", "support"},       {"marketing", "marketing"},
      {"operations", "operations"}, {"recruiting", "recruiting"}, {"consultant", "consultant"},
      {"founder", "founder"},     {"product", "product"},       {"creator", "creator"},
      {"writer", "writer"},       {"educator", "educator"},     {"legal", "legal"},
      {"developer", "developer"}, {"student", "student"},       {"other", "other"},
      {"manager", "manager"},     {"designer", "designer"},     {"marketing_creator", "marketing"},
      {"consultant_freelancer", "consultant"}};
  for (const auto& [key, as] : accepted) EXPECT_EQ(parse_onboarding_role_key(key), as) << key;
  // Keys are matched exactly, with neither trimming nor case folding, unlike the detail text,
  // which is trimmed.
  for (const char* key : {"Sales", " sales", "", "other "}) {
    EXPECT_EQ(parse_onboarding_role_key(key).error(), "invalid role key") << key;
  }
}

TEST(OnboardingRoleDetail, OnlyOtherTakesATrimmedDetailOfAtMost160Characters) {
  EXPECT_EQ(validate_onboarding_role_detail("other", "  写作  ").value(), std::optional<std::string>("写作"));
  EXPECT_EQ(validate_onboarding_role_detail("other", chinese(160)).value(), std::optional<std::string>(chinese(160)));
  EXPECT_EQ(validate_onboarding_role_detail("other", chinese(161)).error(), "role detail is too long");
  for (const std::optional<std::string>& blank : {std::optional<std::string>(), std::optional<std::string>(""),
                                                   std::optional<std::string>(" \t ")}) {
    EXPECT_EQ(validate_onboarding_role_detail("other", blank).error(), "role detail is required");
  }
  // For "sales" the text is dropped and the result is a successful empty optional, not an error.
  EXPECT_EQ(validate_onboarding_role_detail("sales", "ignored").value(), std::optional<std::string>());
}

class OnboardingRoleCommand : public test::AccountTest {};

TEST_F(OnboardingRoleCommand, SendsTheAcceptedChoiceWithTheIdentity) {
  service.on(AccountRoute::onboarding_role, HttpReply{.status = 204});
  EXPECT_EQ(app.invoke("submit_onboarding_role",
                       {{"roleKey", "marketing_creator"}, {"roleDetail", "x"}, {"onboardingFlowVersion", 6}}),
            json(nullptr));
  EXPECT_EQ(app.invoke("submit_onboarding_role", {{"roleKey", "other"},
                                                  {"roleDetail", " 写作 "},
                                                  {"onboardingFlowVersion", 6},
                                                  {"systemLocale", "zh-CN"}}),
            json(nullptr));
  const auto sent = service.requests(AccountRoute::onboarding_role);
  ASSERT_EQ(sent.size(), 2u);
  const std::string id = app.invoke("get_user_id").value().get<std::string>();
  // Compared as text, not as parsed JSON, so the order of the fields and the explicit nulls count
  // too. The alias is sent as "marketing", the detail "x" is dropped to null and the locale that
  // was not passed is null.
  EXPECT_EQ(sent[0].body, R"({"anonymous_user_id":")" + id +
                              R"(","role_key":"marketing","role_detail":null,"onboarding_flow_version":6,)"
                              R"("app_version":"0.7.8","platform":"linux","system_locale":null})");
  EXPECT_EQ(json::parse(sent[1].body)["role_detail"], "写作");
  EXPECT_EQ(json::parse(sent[1].body)["system_locale"], "zh-CN");
  EXPECT_EQ(sent[0].header("Authorization"), "");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
}

TEST_F(OnboardingRoleCommand, ARefusalIsNotRetriedAndARefusedKeyCreatesNoIdentity) {
  service.on(AccountRoute::onboarding_role, HttpReply::text("oops", 500));
  EXPECT_EQ(app.invoke("submit_onboarding_role", {{"roleKey", "Sales"}, {"onboardingFlowVersion", 6}}).error(),
            "invalid role key");
  EXPECT_EQ(app.invoke("submit_onboarding_role", {{"roleKey", "other"}, {"onboardingFlowVersion", 6}}).error(),
            "role detail is required");
  // Checked before the valid submission below, because that one needs an identity and may create
  // the file. Both refusals came from validation, which therefore runs first.
  EXPECT_FALSE(std::filesystem::exists(core::app_config_dir().value() / "app_state.json"));
  EXPECT_THAT(service.requests(), IsEmpty());

  EXPECT_EQ(app.invoke("submit_onboarding_role", {{"roleKey", "sales"}, {"onboardingFlowVersion", 6}}).error(),
            "HTTP 500 Internal Server Error");
  EXPECT_EQ(service.requests(AccountRoute::onboarding_role).size(), 1u);
  EXPECT_FALSE(app.invoke("submit_onboarding_role", {{"roleKey", "sales"}, {"onboardingFlowVersion", -1}}));
}

}  // namespace
}  // namespace orvane::account
