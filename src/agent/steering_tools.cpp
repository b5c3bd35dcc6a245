#include "agent/steering_tools.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "agent/parameter_schema.h"
#include "agent/reply_checks/attachment_recheck.h"
#include "core/runtime/blocking.h"
#include "core/text.h"

namespace orvane::agent {

namespace steering_tools {

using Delivered = std::expected<RespondDelivery, std::string>;

constexpr std::string_view kPlanDescription =
    "Declare your work plan and update progress. Call at the start of multi-step tasks to show your approach. "
    "Update as steps complete. Each step has 'step' (description) and 'status' (pending/in_progress/completed). "
    "At most one step can be in_progress. For simple 1-2 step tasks, skip calling plan.";

constexpr std::string_view kRespondDescription =
    "终止交付工具。普通成功不需要 respond：没有更多工具调用或正文时自然结束。当消息是给用户看的错误、拒绝或需要手动处理的"
    "提示时使用 notify。当请求无法按要求完成、被禁止或需要用户手动确认时，使用 severity='warning'。\n\n"
    "当知识回复需要携带文件时，使用 reply_bundle，并把本轮运行时预先准备、或 read_knowledge_note 返回的 attachment_ref "
    "放入 attachment_refs。可按回答顺序组合两种来源，最多 5 个必要附件。桌面端会复核文件和原目标窗口，依次填入正文并一次性"
    "粘贴整组附件，但不会发送。不要编造引用，也不要为了发送已知附件先检查其内容。只有当 text 正是应该出现在当前应用光标处的"
    "内容时，才使用 paste_at_cursor。不要把 paste_at_cursor 用于分析、截图描述、任务状态或完成报告。";

std::string string_argument(const json::Value& arguments, std::string_view name) {
  const std::string* value = json::find_string(arguments, name);
  return value != nullptr ? *value : std::string();
}

// The one typed text, "已填 N 项" for more, `fallback` for none.
std::string filled_fields_label(const VisibleActionTracker& visible, std::string_view fallback) {
  return respond_filled_fields_label(visible).value_or(std::string(fallback));
}

RespondDelivery message_delivery(RespondOutputMode mode, std::string text) { return {mode, std::move(text), {}}; }

std::expected<std::vector<std::string>, std::string> read_attachment_refs(const json::Value& arguments) {
  const json::Value* refs = json::find_member(arguments, "attachment_refs");
  if (refs == nullptr || !refs->is_array()) return std::unexpected("reply_bundle requires attachment_refs as an array");
  std::vector<std::string> read;
  for (const json::Value& ref : *refs) {
    if (!ref.is_string() || core::is_blank(ref.get_ref<const std::string&>())) {
      return std::unexpected("attachment_refs must contain non-empty strings");
    }
    read.push_back(core::trimmed(ref.get_ref<const std::string&>()));
  }
  return read;
}

std::string recheck_failure_text(const AttachmentRecheckFailure& failure) {
  using Kind = AttachmentRecheckFailure::Kind;
  switch (failure.kind) {
    case Kind::unreadable_file: return "Failed to revalidate attachment path: " + failure.detail;
    case Kind::unresolved_asset: return failure.detail;
    case Kind::changed_file: return "Attachment path changed after it was selected";
    case Kind::changed_asset: return "Knowledge attachment changed after it was selected";
  }
  return failure.detail;
}

// The ledger's entries of the refs, taken under its lock.
std::expected<std::vector<ResolvedAttachment>, std::string> selected_attachments(const json::Value& arguments,
                                                                                const ToolContext& context) {
  if (!context.attachment_ledger) return std::unexpected(std::string(kAttachmentLedgerUnavailable));
  auto access = context.attachment_ledger->lock();
  if (!access) return std::unexpected(std::move(access.error()));
  auto refs = read_attachment_refs(arguments);
  if (!refs) return std::unexpected(std::move(refs.error()));
  return resolve_reply_bundle_attachment_refs(access->entries(), *refs);
}

boost::asio::awaitable<Delivered> bundle_delivery(json::Value arguments, const VisibleActionTracker& visible,
                                                  std::shared_ptr<ToolContext> context) {
  if (visible.clipboard_writes > 0) {
    co_return std::unexpected(
        "reply_bundle cannot run after a clipboard write in the same turn; the clipboard is already prepared");
  }
  const std::string text = string_argument(arguments, "text");
  ReplyBundle bundle;
  if (visible.visible_text_actions == 0) {
    bundle.text = text;
    bundle.reply_text = text;
  } else {
    bundle.text_prefilled = true;
    bundle.reply_text = core::is_blank(text) ? filled_fields_label(visible, "") : text;
  }
  auto selected = selected_attachments(arguments, *context);
  if (!selected) co_return std::unexpected(std::move(selected.error()));
  auto recheck = [config_dir = context->data_dir, selected = std::move(*selected)]() -> std::expected<std::vector<ResolvedAttachment>, std::string> {
    for (const ResolvedAttachment& attachment : selected) {
      if (auto rechecked = recheck_selected_attachment(config_dir, attachment); !rechecked) {
        return std::unexpected(recheck_failure_text(rechecked.error()));
      }
    }
    return selected;
  };
  auto rechecked = co_await core::runtime::spawn_blocking(std::move(recheck));
  if (!rechecked) co_return std::unexpected(std::move(rechecked.error()));
  bundle.attachments = std::move(*rechecked);
  RespondDelivery delivery{RespondOutputMode::reply_bundle, bundle.text, {}};
  delivery.bundle = std::move(bundle);
  co_return delivery;
}

}  // namespace steering_tools

ToolDefinition plan_tool_definition() {
  ParameterSchema step = schema_object({{"step", schema_string("Step description.")},
                                        {"status", schema_string_enum("Step status.", {"pending", "in_progress", "completed"})}},
                                       {"step", "status"});
  step.description = "One plan step.";
  return {"plan", std::string(steering_tools::kPlanDescription),
          schema_object({{"steps", schema_array("Ordered list of plan steps. Each item: {\"step\": \"description\", "
                                                "\"status\": \"pending|in_progress|completed\"}. 1-10 items.",
                                                step)},
                         {"explanation", schema_string("Brief note about current progress (optional)")}},
                        {"steps"})};
}

ToolDefinition respond_tool_definition() {
  ParameterSchema severity = schema_string_enum(
      "Only used with mode='notify'. Routine success does not need respond. Use 'warning' when the request cannot be "
      "fulfilled, is forbidden, or needs manual confirmation, and 'error' for actual failures. Use 'success' only for "
      "an explicit user-visible success notice.",
      {"success", "warning", "error"});
  severity.default_value = json::Value("success");
  return {"respond", std::string(steering_tools::kRespondDescription),
          schema_object(
              {{"mode", schema_string_enum("Use 'paste_at_cursor' only when the text itself should appear in the current "
                                           "app at the cursor. Use 'notify' when the message is for the user: error, "
                                           "refusal, or manual-action notice.",
                                           {"paste_at_cursor", "reply_bundle", "notify"})},
               {"severity", std::move(severity)},
               {"text", schema_string("Text content to deliver")},
               {"attachment_refs",
                schema_array("Required only for mode='reply_bundle'. Ordered array of opaque attachment_ref values "
                             "prepared by the runtime for built-in knowledge or returned by read_knowledge_note for "
                             "ordinary notes in this run. Never invent or rewrite a ref. Accepts up to 5 attachments.",
                             ParameterSchema{.type = "string"})}},
              {"mode", "text"})};
}

boost::asio::awaitable<std::expected<RespondDelivery, std::string>> interpret_respond_call(
    json::Value arguments, const VisibleActionTracker& visible_actions, std::shared_ptr<ToolContext> context) {
  using steering_tools::message_delivery;
  const std::string* given_mode = json::find_string(arguments, "mode");
  const std::string mode = given_mode != nullptr ? *given_mode : "paste_at_cursor";
  std::string text = steering_tools::string_argument(arguments, "text");
  if (mode == "reply_bundle") co_return co_await steering_tools::bundle_delivery(std::move(arguments), visible_actions, context);
  if (mode == "paste_at_cursor") {
    if (visible_actions.visible_text_actions == 0 || visible_actions.failed_after_visible_action) {
      co_return message_delivery(RespondOutputMode::paste_at_cursor, std::move(text));
    }
    co_return message_delivery(RespondOutputMode::notify, steering_tools::filled_fields_label(visible_actions, text));
  }
  if (mode == "notify") {
    const std::string* severity = json::find_string(arguments, "severity");
    const RespondOutputMode notify = severity == nullptr       ? RespondOutputMode::notify
                                     : *severity == "error"   ? RespondOutputMode::notify_error
                                     : *severity == "warning" ? RespondOutputMode::notify_warning
                                                              : RespondOutputMode::notify;
    co_return message_delivery(notify, std::move(text));
  }
  co_return std::unexpected(fmt::format("Unknown respond mode: {}", mode));
}

}  // namespace orvane::agent
