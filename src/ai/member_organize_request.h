#pragma once
// The account service's voice-input organiser: the raw text, optional
// context texts and the prompt revision, sent with the login token; the
// service builds the prompt itself.
#include <optional>
#include <string>
#include <string_view>

#include "ai/correction_request.h"
#include "core/result.h"

namespace orvane::ai {

// The correction-context format every caller names in its requests.
inline constexpr std::string_view kVoiceInputRevision = "1.4";

// The context texts of an organise request; each is sent only when given
// and not blank (the screenshot: when not empty), untrimmed.
struct MemberOrganizeContext {
  std::optional<std::string> dictionary;
  std::optional<std::string> personal_preference;
  std::optional<std::string> personal_memory;
  std::optional<std::string> skills;
  std::optional<std::string> screenshot;
  std::optional<std::string> organize_level;
};

Result<std::string> build_member_organize_body(std::string_view text, const MemberOrganizeContext& context);
// The POST to the organise endpoint with its three headers and the body; no
// time limit of its own.
PreparedRequest send_member_organize_request(std::shared_ptr<net::HttpClient> client, std::string_view login_token,
                                             std::string_view revision, std::string body);
// "url=<organise URL>, revision=<revision>", for the debug log.
std::string describe_member_organize_request(std::string_view revision);
// Characters of the trimmed text; 0 when absent. Sizes are logged, never texts.
std::size_t trimmed_char_count(const std::optional<std::string>& text);

}  // namespace orvane::ai
