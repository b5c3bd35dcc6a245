/*
 * Builds the organiser's POST in two steps that the caller joins: the JSON body first, which can
 * fail, then the request that carries it. The endpoint address comes from one helper, so the
 * request and its log description name the same URL.
 */
#include "ai/member_organize_request.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "account/account_service.h"
#include "core/text.h"

namespace orvane::ai {

namespace {

std::string organize_url() { return account::account_service().base_url + "/model/voice-input-organize"; }

}  // namespace

Result<std::string> build_member_organize_body(std::string_view text, const MemberOrganizeContext& context) {
  nlohmann::json body = {{"text", text}};
  // A blank value leaves its key out of the body altogether, rather than sending null or an empty
  // string.
  auto add_unless_blank = [&body](const char* name, const std::optional<std::string>& value) {
    if (!core::is_absent_or_blank(value)) body[name] = *value;
  };
  add_unless_blank("dictionary", context.dictionary);
  add_unless_blank("personal_preference", context.personal_preference);
  add_unless_blank("personal_memory", context.personal_memory);
  add_unless_blank("skills", context.skills);
  if (context.screenshot && !context.screenshot->empty()) body["screenshot"] = *context.screenshot;
  add_unless_blank("organize_level", context.organize_level);
  // nlohmann's dump throws on text that is not valid UTF-8; the catch turns that into a failed
  // result, so callers have one error path.
  try {
    return body.dump();
  } catch (const nlohmann::json::exception& error) {
    return fail(fmt::format("Failed to serialize request body: {}", error.what()));
  }
}

// Nothing is sent here: the caller gets the client and the filled-in request together and has to
// run them.
PreparedRequest send_member_organize_request(std::shared_ptr<net::HttpClient> client, std::string_view login_token,
                                             std::string_view revision, std::string body) {
  PreparedRequest prepared{std::move(client), {}};
  prepared.request.method = "POST";
  prepared.request.url = organize_url();
  prepared.request.headers = {{"Content-Type", "application/json"},
                              {"Authorization", "Bearer " + std::string(login_token)},
                              {"Voice-Input-Revision", std::string(revision)}};
  prepared.request.body = std::move(body);
  return prepared;
}

std::string describe_member_organize_request(std::string_view revision) {
  return fmt::format("url={}, revision={}", organize_url(), revision);
}

std::size_t trimmed_char_count(const std::optional<std::string>& text) {
  return text ? core::count_chars(core::trim_white_space(*text)) : 0;
}

}  // namespace orvane::ai
