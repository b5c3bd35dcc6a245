#include <gtest/gtest.h>

#include "config/sections/sections_json.h"
#include "record_read_check.h"

namespace orvane::config {
namespace {

using testing::check_reads;
using testing::check_written;
using testing::ReadCase;

TEST(SectionsJson, ChatSettingsReads) {
  const ReadCase<ChatSettings> cases[] = {
      {"empty object", "{}", ChatSettings{}},
      {"unknown members of any kind", R"({"width":3,"tabs":[{"a":1}],"sidebar":true})", ChatSettings{}},
      {"flag", R"({"sidebar_visible":false})", ChatSettings{false}},
      {"flag given as number", R"({"sidebar_visible":1})", std::nullopt,
       "invalid type: integer `1`, expected a boolean"},
      {"flag given as text", R"({"sidebar_visible":"true"})", std::nullopt,
       "invalid type: string \"true\", expected a boolean"},
      {"fifth element is the flag", R"([1,"x",null,{},true])", ChatSettings{true}},
      {"first elements hold no field", "[true]", ChatSettings{}},
      {"array of six", "[null,null,null,null,true,null]", std::nullopt,
       "invalid length 6, expected fewer elements in array", "trailing characters"},
      {"text section", R"("x")", std::nullopt, "invalid type: string \"x\", expected struct ChatSettings"},
      {"repeated flag", R"({"sidebar_visible":true,"sidebar_visible":true})", std::nullopt, "",
       "duplicate field `sidebar_visible`", true},
  };
  check_reads(cases);
}

AuthState signed_in(std::optional<std::string> id, std::optional<std::string> name,
                    std::optional<std::string> avatar) {
  return AuthState{UserProfile{std::move(id), std::move(name), std::move(avatar)}};
}

TEST(SectionsJson, AuthStateReads) {
  const ReadCase<AuthState> cases[] = {
      {"no user", "{}", AuthState{}},
      {"null user", R"({"user":null})", AuthState{}},
      {"profile with camelCase keys", R"({"user":{"id":"u1","displayName":"小明","avatarUrl":"https://a/p.png"}})",
       signed_in("u1", "小明", "https://a/p.png")},
      {"profile by position", R"({"user":["u1","小明","https://a/p.png"]})",
       signed_in("u1", "小明", "https://a/p.png")},
      {"empty profile is present", R"({"user":{}})", signed_in(std::nullopt, std::nullopt, std::nullopt)},
      {"snake case keys are not the profile's", R"({"user":{"display_name":"x","avatar_url":"y","displayname":"z"}})",
       signed_in(std::nullopt, std::nullopt, std::nullopt)},
      {"profile id as number", R"({"user":{"id":1}})", std::nullopt, "invalid type: integer `1`, expected a string"},
      {"profile as text", R"({"user":"u1"})", std::nullopt, "invalid type: string \"u1\", expected struct UserProfile"},
      {"profile array of four", R"({"user":["a","b","c","d"]})", std::nullopt,
       "invalid length 4, expected fewer elements in array", "trailing characters"},
      {"section by position with kept places", R"([{"id":"u1"},5,"x"])",
       signed_in("u1", std::nullopt, std::nullopt)},
      {"section array of four", "[null,null,null,null]", std::nullopt,
       "invalid length 4, expected fewer elements in array", "trailing characters"},
      {"section as number", "2", std::nullopt, "invalid type: integer `2`, expected struct AuthState"},
  };
  check_reads(cases);
}

TEST(SectionsJson, UiStateReads) {
  const ReadCase<UiState> cases[] = {
      {"empty object is unset, not false", "{}", UiState{}},
      {"false is kept", R"({"demo_hint_dismissed":false})", UiState{false}},
      {"null is unset", R"({"demo_hint_dismissed":null})", UiState{}},
      {"other keys skipped", R"({"theme":"dark"})", UiState{}},
      {"flag as text", R"({"demo_hint_dismissed":"true"})", std::nullopt,
       "invalid type: string \"true\", expected a boolean"},
      {"array of one", "[true]", UiState{true}},
      {"empty array", "[]", UiState{}},
      {"array of two", "[true,false]", std::nullopt, "invalid length 2, expected fewer elements in array",
       "trailing characters"},
  };
  check_reads(cases);
}

NetworkSettings network_settings(std::optional<std::string> mode, std::optional<std::string> url) {
  return {.proxy_mode = std::move(mode), .proxy_url = std::move(url)};
}

TEST(SectionsJson, NetworkSettingsReads) {
  const ReadCase<NetworkSettings> cases[] = {
      {"empty object", "{}", network_settings(std::nullopt, std::nullopt)},
      {"nulls", R"({"proxy_mode":null,"proxy_url":null})", network_settings(std::nullopt, std::nullopt)},
      {"texts kept as written", R"({"proxy_mode":" MANUAL ","proxy_url":""})", network_settings(" MANUAL ", "")},
      {"camelCase key is unknown", R"({"proxyMode":"manual"})", network_settings(std::nullopt, std::nullopt)},
      {"mode as number", R"({"proxy_mode":1})", std::nullopt, "invalid type: integer `1`, expected a string"},
      {"array of one", R"(["system"])", network_settings("system", std::nullopt)},
      {"empty array", "[]", network_settings(std::nullopt, std::nullopt)},
      {"array of three", R"(["auto",null,{"any":1}])", std::nullopt,
       "invalid length 3, expected fewer elements in array", "trailing characters"},
      {"section as number", "0", std::nullopt, "invalid type: integer `0`, expected struct NetworkSettings"},
  };
  check_reads(cases);
}

TEST(SectionsJson, WritersLeaveOutUnsetFlagsButNotTheProfile) {
  check_written(ChatSettings{}, "{}");
  check_written(ChatSettings{true}, R"({"sidebar_visible":true})");
  check_written(UiState{}, "{}");
  check_written(UiState{false}, R"({"demo_hint_dismissed":false})");
  check_written(network_settings(std::nullopt, std::nullopt), "{}");
  check_written(network_settings(std::nullopt, "http://127.0.0.1:7890"), R"({"proxy_url":"http://127.0.0.1:7890"})");
  check_written(network_settings("manual", ""), R"({"proxy_mode":"manual","proxy_url":""})");
  check_written(AuthState{}, R"({"user":null})");
  check_written(signed_in("u1", "小明", std::nullopt), R"({"user":{"id":"u1","displayName":"小明","avatarUrl":null}})");
}

}  // namespace
}  // namespace orvane::config
