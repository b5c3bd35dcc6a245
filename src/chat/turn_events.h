#pragma once
// The events and exits of a chat turn around its model requests: a
// classified error, the plan's update, the two cancellation exits (which
// save the repaired conversation before they say "cancelled"), the user
// message that starts a turn, the retry check, and the visible part of an
// answer that failed half-way. Runs on the chat task.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "chat/records.h"
#include "core/breakable_cell.h"
#include "json/value.h"
#include "net/model_failure.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::chat {

class ChatSessionStore;

void emit_chat_error_event(core::EventBus& bus, const net::ModelFailure& error);

// After the plan tool ran: its data's "plan_steps" and "plan_explanation";
// nothing without data.
void plan_update_chat_event(core::EventBus& bus, const std::optional<orvane::json::Value>& data);

// The turn's own session repaired with cancelled results, saved, then "cancelled".
void finish_cancelled_turn(core::EventBus& bus, ChatSessionStore& store, ChatSession& session,
                           const std::filesystem::path& config_dir);
// The same for the stored session, when the chat task itself was stopped.
void finish_cancelled_chat_task(core::EventBus& bus, ChatSessionStore& store, const std::filesystem::path& config_dir);

// The text (when not blank) and one image per attachment; " " when both are missing.
std::vector<ContentBlock> build_user_message_content(const std::string& text, const std::vector<Attachment>& attachments);

// The last stored message is this user message: the same text (or none for a
// blank one) and images of the same media types in order.
bool is_retry_of_last_user_message(const ChatSession& session, const std::string& text,
                                   const std::vector<Attachment>& attachments);

// The text shown of the answer in progress, written by the stream's observer.
using PartialOutputSlot = core::BreakableCell<std::optional<std::string>>;
std::string partial_output_text(PartialOutputSlot& slot);

// Stores the visible part of a failed answer as an assistant message with its error.
void persist_incomplete_assistant_output(ChatSessionStore& store, const std::filesystem::path& config_dir,
                                         ChatSession& session, std::string partial, const std::string& provider_id,
                                         const std::string& model, const std::string& error);

}  // namespace orvane::chat
