#pragma once
// The reply-bundle arm of an assistant answer's delivery: the body pasted
// into the window that had focus when the user spoke, then the bundle's
// files put on the clipboard as one group and pasted with Ctrl+V. Nothing is
// ever sent; every failure stops at its step with a notice that says what
// was and was not done. Runs on the result handler's task.
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/reply_checks/reply_bundle.h"
#include "core/result.h"
#include "core/events.h"
#include "dictation/output/text_output.h"
#include "input/desktop_input.h"
#include "input/synthetic_keys.h"
#include "platform/clipboard.h"

namespace orvane::state {
struct AppState;
}
namespace orvane::recording {
class RecordingUi;
class RecordingState;
}

namespace orvane::dictation {

// What the arm reaches of the application; either state may be null.
struct ReplyBundleServices {
  state::AppState* state;
  recording::RecordingState* recording;  // the focus saved at the recording's start
  core::EventBus& events;
  recording::RecordingUi& ui;  // the notifications
  TextOutput& output;
};

// What the arm reaches of the desktop beyond the text output.
struct ReplyBundleDesktop {
  input::ForegroundWindow& foreground;
  input::SyntheticKeyboard& keys;
  std::shared_ptr<platform::Clipboard> file_clipboard;  // where the files go as one group; null: none
};

// The answer's values the arm reads and the delivery values it sets; the
// caller gives the initial ones.
struct ReplyBundleDelivery {
  std::optional<agent::ReplyBundle> bundle{};
  std::string final_text{};
  std::optional<std::string> run_id{};
  // Set by the arm.
  std::string status = "success";
  std::optional<std::string> error_message{};
  std::string text_delivery{};
  std::string attachment_delivery{};
  bool text_ready = false;
  bool paste_triggered = false;
};

boost::asio::awaitable<void> deliver_reply_bundle(ReplyBundleServices services, ReplyBundleDesktop& desktop,
                                                  ReplyBundleDelivery& delivery);

// Writes the arm's outcome into the run's stored record (runs with an id only).
boost::asio::awaitable<void> record_reply_bundle_outcome(const ReplyBundleDelivery& delivery,
                                                         std::function<Result<std::filesystem::path>()> config_dir);

}  // namespace orvane::dictation
