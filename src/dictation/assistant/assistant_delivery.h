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

namespace orvane::dictation {

struct AssistantRunEnd {
  std::optional<std::string> record_id;  // the processing record, when one was created
  std::string provider;
  std::string model;
  std::chrono::steady_clock::time_point started{};  // the run's start
};

inline constexpr std::string_view kPasteFailedNotice = "自动粘贴失败；正文已尝试保留到剪贴板。";
inline constexpr std::string_view kOnClipboardSuffix = "\n\n（自动粘贴失败，内容已复制到剪贴板，可手动粘贴）";

boost::asio::awaitable<void> deliver_assistant_answer(DictationServices& services, const AssistantTurn& turn,
                                                      AssistantRunEnd end, AssistantRunOutput output);

boost::asio::awaitable<void> finish_failed_assistant_run(DictationServices& services, AssistantRunEnd end,
                                                         std::string failure);

}  // namespace orvane::dictation
