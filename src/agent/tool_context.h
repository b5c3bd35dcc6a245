#pragma once
// The per-run context handed to every tool execution and shared by all tool
// calls of one run (a voice-assistant run, a learning run, a chat turn). The
// run fills it before the first call; afterwards only the shared members
// below change, each behind its own lock (or atomic), never held across file
// or network work. Any thread may read it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agent/memory_read_revisions.h"
#include "agent/outside_content.h"
#include "agent/user_answer_waits.h"
#include "input/focus_info.h"

namespace orvane::core {
class EventBus;
}
namespace orvane::state {
struct AppState;
}

namespace orvane::platform {
class Clipboard;
class Opener;
}  // namespace orvane::platform

namespace orvane::agent {

// Defined beside their operations: the chat's one-shot approvals of
// destructive calls, the run's attachment refs and the run's screenshot task
// (agent/screenshot_slot.h).
class DestructiveApprovalStore;
class OutboundConsent;
class AttachmentLedger;
class ScreenshotSlot;

inline constexpr std::size_t kDefaultMaxOutputChars = 16000;
inline constexpr std::size_t kDefaultReadFileMaxOutputChars = 24000;

struct ToolContext {
  // The application data folder: base of "memory/", "skills/", "tmp/" and "transcriptions.json".
  std::filesystem::path data_dir{};
  // Front-end events ("agent-event", "memory-changed", ...); null where no window listens.
  core::EventBus* events = nullptr;
  // The application's state: the live configuration and the recording flags; null in tests that need neither.
  std::shared_ptr<state::AppState> app_state{};
  // The user's spoken command of the run; absent counts as empty.
  std::optional<std::string> user_command{};
  // Voice-assistant runs: host files, file clipboard and the shell need explicit words in the command.
  bool host_access_locked = false;
  // Set by read_file when it reads an enabled voice-assistant skill; lifts the shell lock.
  std::shared_ptr<std::atomic<bool>> enabled_skill_loaded = std::make_shared<std::atomic<bool>>(false);
  // What the run has read from outside its conversation; once marked, what
  // leaves the machine is asked of the user first (agent/outbound_consent.h).
  std::shared_ptr<OutsideContentMark> outside_content = std::make_shared<OutsideContentMark>();
  // Voice runs: the notification's card that asks the user, and what they allowed.
  std::shared_ptr<OutboundConsent> outbound_consent{};
  // Voice runs: the time their card waits for the user, which no tool call's
  // time limit counts; none where no card is asked inside a call.
  std::shared_ptr<UserAnswerWaits> user_answer_waits{};
  // Present only in chat runs: destructive calls wait for the user's approval.
  std::shared_ptr<DestructiveApprovalStore> approval_store{};
  // The memory files this run has seen, with their revisions.
  std::shared_ptr<MemoryReadRevisionLedger> memory_read_revisions = std::make_shared<MemoryReadRevisionLedger>();
  std::shared_ptr<AttachmentLedger> attachment_ledger{};
  std::shared_ptr<ScreenshotSlot> screenshot_slot{};
  bool screenshot_allowed = true;
  // The voice-assistant run has put the built-in notes into its prompt.
  bool builtin_knowledge_inlined = false;
  // The window focused when the recording started: text_field's target, and
  // the application a Total Recall segment must belong to (none: any).
  std::optional<input::FocusInfo> focus_info{};
  // The key press in Unix milliseconds, set only when the run found a Total
  // Recall segment at its start; the segment tool repeats its choice for it.
  std::optional<std::int64_t> trigger_time_ms{};
  // The desktop's clipboard and URL opener; null where the run's host has
  // none (the tools that need them then fail with a message).
  std::shared_ptr<platform::Clipboard> clipboard{};
  std::shared_ptr<platform::Opener> opener{};
  // Output budgets in characters, set from the model's context window.
  std::size_t read_file_max_output_chars = kDefaultReadFileMaxOutputChars;
  std::size_t max_output_chars = kDefaultMaxOutputChars;

  std::string_view command_text() const { return user_command ? std::string_view(*user_command) : std::string_view(); }
};

}  // namespace orvane::agent
