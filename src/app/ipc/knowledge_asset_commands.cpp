#include "app/ipc/knowledge_asset_commands.h"

#include <charconv>
#include <exception>

#include "app/log_target.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/assets/attachment_resolution.h"
#include "memory/assets/knowledge_asset_json.h"
#include "memory/assets/knowledge_upload.h"

namespace orvane::app::ipc {

namespace {

namespace fs = std::filesystem;

// Messages of one command whose blocking task did not complete.
struct TaskFailure {
  std::string_view log_prefix;  // logged at error with the task's failure
  std::string_view message;     // what the page is told
};

// Runs `operation(config_dir)` on the blocking pool; its error text comes back
// unchanged, a task that threw is logged and answered with the command's message.
template <class R, class F>
Task<R> run_with_config_dir(TaskFailure failure, F operation) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) co_return fail(config_dir.error());
  // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
  auto job = [config_dir = std::move(*config_dir), operation = std::move(operation)]() -> Result<R> {
    return operation(config_dir);
  };
  std::optional<Result<R>> result;
  std::string task_error;
  try {
    result = co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& error) {
    task_error = error.what();
  }
  if (result) co_return std::move(*result);
  log::error(kLogTarget, "{}{}", failure.log_prefix, task_error);
  co_return fail(std::string(failure.message));
}

std::optional<std::string_view> header(const CommandCall& call, std::string_view name) {
  for (const auto& [key, value] : call.headers()) {
    if (core::ascii_lower(key) == name) return value;
  }
  return std::nullopt;
}

bool is_printable_ascii(std::string_view text, bool allow_tab) {
  for (const char c : text) {
    if ((c < 0x20 || c > 0x7E) && !(allow_tab && c == '\t')) return false;
  }
  return true;
}

// Decimal digits with one optional leading "+", within 64 bits.
std::optional<std::uint64_t> parse_offset(std::string_view text) {
  if (!is_printable_ascii(text, false)) return std::nullopt;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<memory::AppendChunkRequest> chunk_request(const CommandCall& call) {
  const auto id = header(call, "x-orvane-upload-id");
  if (!id) return fail("Attachment upload id header is missing");
  if (!is_printable_ascii(*id, true)) return fail("Attachment upload id header is invalid");
  const auto offset_text = header(call, "x-orvane-upload-offset");
  if (!offset_text) return fail("Attachment upload offset header is missing");
  const auto offset = parse_offset(*offset_text);
  if (!offset) return fail("Attachment upload offset header is invalid");
  if (!call.raw_body()) return fail("Attachment upload chunk must be raw binary data");
  if (call.raw_body()->empty() || call.raw_body()->size() > memory::kMaxUploadChunkBytes) {
    return fail("Attachment chunk has an invalid size");
  }
  return memory::AppendChunkRequest{std::string(*id), *call.raw_body(), *offset};
}

// An operation whose page needs only to know that it succeeded.
template <class T>
Result<void> succeeded(const Result<T>& result) {
  if (!result) return fail(result.error());
  return {};
}

// Written as text so that the keys keep the record's order.
template <class T>
Result<Answer<T>> answer(Result<T> result) {
  if (!result) return fail(result.error());
  return platform::CommandOutput::json_text(::orvane::json::write_compact(*result));
}

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<std::string> get_knowledge_asset_preview_data_url(CommandCall, AssetPathArgs args) {
  auto preview = [link = std::move(args.asset_path)](const fs::path& config_dir) -> Result<std::string> {
    auto preview = memory::knowledge_asset_preview_data_url(config_dir, link);
    if (!preview) return fail(preview.error());
    return std::move(preview->data_url);
  };
  const TaskFailure failure{"[KnowledgeAsset] Preview task failed: ", "附件预览失败，请重新打开后重试"};
  co_return co_await run_with_config_dir<std::string>(failure, std::move(preview));
}

Task<bool> knowledge_asset_exists(CommandCall, AssetPathArgs args) {
  auto exists = [link = std::move(args.asset_path)](const fs::path& config_dir) -> Result<bool> {
    auto resolved = memory::resolve_knowledge_attachment(config_dir, link);
    if (!resolved) {
      log::warn(kLogTarget, "[KnowledgeAsset] Existence check rejected: {}", resolved.error());
      return fail("无法确认附件是否存在，请重新添加");
    }
    return resolved->has_value();
  };
  const TaskFailure failure{"[KnowledgeAsset] Existence check task failed: ", "附件状态检查失败，请重新打开后重试"};
  co_return co_await run_with_config_dir<bool>(failure, std::move(exists));
}

Task<Answer<memory::UploadSessionInfo>> begin_knowledge_asset_upload(CommandCall, BeginUploadArgs args) {
  memory::BeginUploadRequest request{std::move(args.file_name), std::move(args.media_type), args.total_bytes,
                                     args.source};
  auto begin = [request = std::move(request)](const fs::path& config_dir) {
    return answer(memory::start_knowledge_asset_upload(config_dir, request));
  };
  const TaskFailure failure{"[KnowledgeAsset] Begin upload task failed: ", "附件导入任务启动失败，请重试"};
  co_return co_await run_with_config_dir<Answer<memory::UploadSessionInfo>>(failure, std::move(begin));
}

Task<void> append_knowledge_asset_upload_chunk(CommandCall call, RawBody) {
  auto request = chunk_request(call);
  if (!request) co_return fail(request.error());
  auto append = [request = std::move(*request)](const fs::path& config_dir) {
    return succeeded(memory::append_knowledge_asset_chunk(config_dir, request));
  };
  const TaskFailure failure{"[KnowledgeAsset] Append upload task failed: ", "附件导入任务中断，请重试"};
  co_return co_await run_with_config_dir<void>(failure, std::move(append));
}

Task<Answer<memory::KnowledgeAsset>> commit_knowledge_asset_upload(CommandCall, UploadIdArgs args) {
  auto commit = [upload_id = std::move(args.upload_id)](const fs::path& config_dir) {
    return answer(memory::commit_knowledge_asset(config_dir, upload_id));
  };
  const TaskFailure failure{"[KnowledgeAsset] Commit upload task failed: ", "附件保存任务失败，请重试"};
  co_return co_await run_with_config_dir<Answer<memory::KnowledgeAsset>>(failure, std::move(commit));
}

Task<void> abort_knowledge_asset_upload(CommandCall, UploadIdArgs args) {
  auto discard = [upload_id = std::move(args.upload_id)](const fs::path& config_dir) {
    return succeeded(memory::discard_knowledge_asset_upload(config_dir, upload_id));
  };
  const TaskFailure failure{"[KnowledgeAsset] Abort upload task failed: ", "附件导入取消失败，请重试"};
  co_return co_await run_with_config_dir<void>(failure, std::move(discard));
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
