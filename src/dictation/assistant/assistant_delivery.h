#pragma once
// The end of a voice-assistant run. An answer is pasted into the window that
// had focus when the user spoke (never into another one: then it waits on
// the clipboard with a notice), shown as a notification, or only reported,
// as its mode says; a reply bundle goes through its own arm. The status
// returns to idle and the history record is finalised with the outcome. A
// failed run is classified, its record finalised as failed, and, unless a
// newer recording or an undo owns the interface, the status returns to idle
// and the notice is shown.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>

#include "dictation/assistant/assistant_dispatch.h"
#include "dictation/assistant/assistant_run.h"
#include "dictation/dictation_services.h"
#include "history/output/manifest.h"

namespace orvane::dictation {

struct AssistantRunEnd {
  std::optional<std::string> record_id;  // the processing record, when one was created
  std::string provider;
  std::string model;
  std::chrono::steady_clock::time_point started{};  // the run's start
};

inline constexpr std::string_view kImageCopyFailedNotice =
    "图片已生成，但复制到剪贴板失败。可在本条详情中查看已保留的输出。";
inline constexpr std::string_view kPasteFailedNotice = "自动粘贴失败；正文已尝试保留到剪贴板。";
inline constexpr std::string_view kOnClipboardSuffix = "\n\n（自动粘贴失败，内容已复制到剪贴板，可手动粘贴）";

// The delivery's state from the answer to the stored outcome.
struct AssistantDelivery {
  std::string status = "success";
  std::optional<std::string> error_message;
  history::OutputHistoryInput outcome;
};

// What there is to deliver, before any delivery is tried: the generated
// images come first among the attachments, and an image that is the answer
// leaves no text to paste.
AssistantDelivery initial_assistant_delivery(const agent::AgentRunOutcome& answer);
// The outcome after the delivery arm; answers the text the record shows.
std::string settle_assistant_outcome(AssistantDelivery& delivery, const agent::AgentRunOutcome& answer);

boost::asio::awaitable<void> deliver_assistant_answer(DictationServices& services, const AssistantTurn& turn,
                                                      AssistantRunEnd end, AssistantRunOutput output);

boost::asio::awaitable<void> finish_failed_assistant_run(DictationServices& services, AssistantRunEnd end,
                                                         std::string failure);

}  // namespace orvane::dictation
