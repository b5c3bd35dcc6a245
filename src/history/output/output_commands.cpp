/*
 * Runs the history page's output requests as coroutines that hand their file work to the blocking
 * pool and answer with JSON text. Each command looks up the configuration directory first, packs
 * its arguments into a job, awaits the job and then turns the result into text. Errors arrive in
 * two ways, as an exception from the awaited task or as a failed Result from the job, and both
 * leave as a failed Result. Only the preview command also waits for a slot in a shared semaphore.
 */
#include "history/output/output_commands.h"

#include "core/config_dir.h"
#include "core/runtime/async_semaphore.h"
#include "core/runtime/blocking.h"
#include "history/output/asset_verification.h"

namespace orvane::history {

namespace {

// At most two previews read and decode images at the same time.
core::runtime::AsyncSemaphore& output_preview_queue() {
  // Being a function-local static, the semaphore is created on first use and shared by all preview
  // requests; one made per call would limit nothing.
  static core::runtime::AsyncSemaphore queue(2);
  return queue;
}

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

boost::asio::awaitable<Result<std::string>> get_transcription_output_detail(std::string record_id,
                                                                            KnowledgeInspector inspect_knowledge) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) co_return fail(config_dir.error());
  // The job owns its data, a copy of the directory and the moved arguments, because it runs
  // outside this coroutine on the blocking pool.
  auto job = [dir = *config_dir, id = std::move(record_id), inspect = std::move(inspect_knowledge)] {
    return read_output_detail(dir, id, inspect);
  };
  // A placeholder that is not read: the try block replaces it, or the catch block returns.
  Result<std::optional<TranscriptionOutputDetail>> detail = fail("");
  try {
    detail = co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return fail(std::string("Failed to join output detail task: ") + failure.what());
  }
  if (!detail) co_return fail(detail.error());
  // The detail may be an empty optional, which is not an error and is passed on to the writer as
  // it is.
  co_return write_output_detail(*detail);
}

boost::asio::awaitable<Result<std::string>> get_transcription_output_asset(std::string record_id,
                                                                           std::string asset_id, std::string variant,
                                                                           KnowledgeInspector inspect_knowledge) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) co_return fail(config_dir.error());
  // The slot is taken before the job is queued, so waiting requests hold no blocking thread. With
  // two previews running, a third suspends here until one of them gives its slot back.
  auto permit = co_await output_preview_queue().acquire();
  auto job = [dir = *config_dir, id = std::move(record_id), asset = std::move(asset_id), variant = std::move(variant),
              inspect = std::move(inspect_knowledge)] {
    return read_output_asset_preview(dir, id, asset, variant, inspect);
  };
  Result<OutputAssetPreview> preview = fail("");
  try {
    preview = co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    // Stored instead of returned, so that success and failure both pass through the release of the
    // permit below.
    preview = fail(std::string("Failed to join output preview task: ") + failure.what());
  }
  { auto returned = std::move(permit); }
  // The permit was moved into a block-local object that has just been destroyed, so the slot is
  // already free while the answer is written.
  if (!preview) co_return fail(preview.error());
  co_return write_output_preview(*preview);
}

boost::asio::awaitable<Result<std::string>> reveal_transcription_output_asset(std::string record_id,
                                                                              std::string asset_id,
                                                                              platform::Opener& opener,
                                                                              KnowledgeInspector inspect_knowledge) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) co_return fail(config_dir.error());
  // The opener is captured by reference and must outlive the job. The return type is spelled out
  // because the returns differ in type: fail(...) and an empty {}.
  auto job = [dir = *config_dir, id = std::move(record_id), asset = std::move(asset_id),
              inspect = std::move(inspect_knowledge), &opener]() -> Result<void> {
    auto path = resolve_output_asset_for_reveal(dir, id, asset, inspect);
    if (!path) return fail(path.error());
    if (!opener.reveal(*path)) return fail("Unable to show this output attachment in its folder");
    return {};
  };
  Result<void> revealed = fail("");
  try {
    revealed = co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return fail(std::string("Failed to join output reveal task: ") + failure.what());
  }
  if (!revealed) co_return fail(revealed.error());
  // Success carries no value, so the answer is the JSON literal null.
  co_return std::string("null");
}

#pragma GCC diagnostic pop

}  // namespace orvane::history
