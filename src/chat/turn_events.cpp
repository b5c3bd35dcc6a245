#include "chat/turn_events.h"

#include "agent_records/events_json.h"
#include "chat/events.h"
#include "chat/log_target.h"
#include "chat/session_store.h"
#include "chat/transcript_repair.h"
#include "core/text.h"
#include "core/uuid.h"
#include "log/log.h"

namespace orvane::chat {

void emit_chat_error_event(core::EventBus& bus, const net::ModelFailure& error) {
  emit_chat_event(bus, ErrorEvent{error.message, std::string(error.code), error.detail});
}

void plan_update_chat_event(core::EventBus& bus, const std::optional<orvane::json::Value>& data) {
  if (!data) return;
  PlanUpdateEvent event;
  if (const auto* steps = orvane::json::find_member(*data, "plan_steps")) {
    if (auto read = orvane::json::read_value<std::vector<agent::PlanStep>>(*steps)) event.steps = std::move(*read);
  }
  if (const auto* explanation = orvane::json::find_member(*data, "plan_explanation"); explanation && explanation->is_string()) {
    event.explanation = explanation->get<std::string>();
  }
  emit_chat_event(bus, event);
}

void finish_cancelled_turn(core::EventBus& bus, ChatSessionStore& store, ChatSession& session,
                           const std::filesystem::path& config_dir) {
  save_session_after_cancel(store, session, config_dir);
  emit_chat_event(bus, CancelledEvent{});
}

void finish_cancelled_chat_task(core::EventBus& bus, ChatSessionStore& store, const std::filesystem::path& config_dir) {
  ChatSession stored = store.load_current_chat_session(config_dir);
  finish_cancelled_turn(bus, store, stored, config_dir);
}

std::vector<ContentBlock> build_user_message_content(const std::string& text, const std::vector<Attachment>& attachments) {
  std::vector<ContentBlock> content;
  if (!core::is_blank(text)) content.push_back(TextBlock{text});
  for (const auto& attachment : attachments) {
    content.push_back(ImageBlock{Base64ImageSource{attachment.media_type, attachment.data_base64}});
  }
  if (content.empty()) content.push_back(TextBlock{" "});
  return content;
}

bool is_retry_of_last_user_message(const ChatSession& session, const std::string& text,
                                   const std::vector<Attachment>& attachments) {
  if (session.messages.empty() || session.messages.back().role != ChatRole::user) return false;
  std::vector<const std::string*> texts;
  std::vector<const std::string*> media_types;
  for (const auto& block : session.messages.back().content) {
    if (const auto* piece = std::get_if<TextBlock>(&block)) {
      texts.push_back(&piece->text);
    } else if (const auto* image = std::get_if<ImageBlock>(&block)) {
      media_types.push_back(std::visit([](const auto& source) { return &source.media_type; }, image->source));
    } else {
      return false;
    }
  }
  if (core::is_blank(text) ? !texts.empty() : texts.size() != 1 || *texts[0] != text) return false;
  if (media_types.size() != attachments.size()) return false;
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    if (*media_types[i] != attachments[i].media_type) return false;
  }
  return true;
}

std::string partial_output_text(PartialOutputSlot& slot) {
  return slot.with([](std::optional<std::string>& text) { return text.value_or(std::string()); }).value_or(std::string());
}

void persist_incomplete_assistant_output(ChatSessionStore& store, const std::filesystem::path& config_dir,
                                         ChatSession& session, std::string partial, const std::string& provider_id,
                                         const std::string& model, const std::string& error) {
  if (core::is_blank(partial)) return;
  session.messages.push_back(ChatMessage{core::uuid_v4(), ChatRole::assistant, {TextBlock{std::move(partial)}},
                                         provider_id, model, unix_ms(store.clock()), std::nullopt, error});
  session.updated_at = unix_ms(store.clock());
  if (auto saved = store.persist_chat_session(config_dir, session); !saved) {
    log::warn(kLogTarget, "[Chat] failed to persist incomplete assistant output: {}", saved.error());
  }
}

}  // namespace orvane::chat
