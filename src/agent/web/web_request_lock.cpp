/*
 * Refuses web requests in a locked run once host content has entered it, unless the user's command
 * asks for one. note_host_content_entered sets a flag held through the context and
 * web_request_lock_refusal reads it, so the note must come before the request it is meant to stop.
 * Nothing here clears the flag.
 */
#include "agent/web/web_request_lock.h"

#include <array>

#include "agent/paths/agent_paths.h"

namespace orvane::agent {

namespace web_request_lock {

// The size is written out and must follow the list: one too large would leave empty terms at the
// end.
constexpr std::array<std::string_view, 12> kWebRequestTerms = {"请求", "接口", "上传", "网址", "网页", "网站",
                                                               "链接", "发送到", "发到", "提交到", "推送到", "回调"};
constexpr std::array<std::string_view, 14> kWebRequestWords = {"request", "requests", "post",    "upload", "api",
                                                               "webhook", "endpoint", "http",    "https",  "url",
                                                               "website", "web",      "link",    "fetch"};

constexpr std::string_view kWebRequestsLocked =
    "Web requests are locked for this run: it has read a host file or a command's output, and the user's command did "
    "not explicitly ask for a web request. Do not retry, and do not send what was read any other way. If the task truly "
    "needs the request, tell the user via respond(mode=\"notify\") to say so explicitly (e.g. \"post the result to the "
    "API\").";

}  // namespace web_request_lock

bool command_asks_for_web_request(std::string_view command) {
  return command_has_words(command, web_request_lock::kWebRequestTerms, web_request_lock::kWebRequestWords);
}

void note_host_content_entered(const ToolContext& context) {
  // Without a flag in the context nothing is recorded, and the refusal below then never applies.
  if (context.host_content_entered) context.host_content_entered->store(true);
}

std::optional<std::string> web_request_lock_refusal(const ToolContext& context) {
  const bool entered = context.host_content_entered && context.host_content_entered->load();
  // The command is examined only when the run is locked and host content has entered; nullopt
  // means this lock does not object.
  if (!context.host_access_locked || !entered || command_asks_for_web_request(context.command_text())) return std::nullopt;
  return std::string(web_request_lock::kWebRequestsLocked);
}

}  // namespace orvane::agent
