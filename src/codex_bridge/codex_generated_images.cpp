/*
 * Takes an image path that Codex reported, or the newest image in a thread's folder, and turns it
 * into a checked copy under the application's tmp folder; delivery then hands that copy to the
 * clipboard tool. Paths found in JSON or folder listings are mere hints until
 * validate_generated_image resolves them and tests them against the trusted roots. Retaining and
 * delivering both run copy_into_app_tmp and then read_generated_image_info, so a history record
 * describes the copy and not the source. The plain functions block on the file system, and the
 * coroutines hand that work to spawn_blocking.
 */
#include "codex_bridge/codex_generated_images.h"

#include <stdlib.h>

#include <system_error>
#include <utility>

#include "codex_bridge/codex_tool_calls.h"
#include "agent_records/log_target.h"
#include "agent_tools/tool_registry.h"
#include "agent/trace_builders.h"
#include "core/runtime/blocking.h"
#include "core/system_error.h"
#include "core/text.h"
#include "json/read_write.h"
#include "log/log.h"

namespace orvane::agent::codex {

namespace codex_generated_images {

namespace fs = std::filesystem;

constexpr std::string_view kCopiedNotice = "已生成图片并复制到剪贴板";
constexpr std::string_view kClipboardFailedNotice = "图片已生成，但复制到剪贴板失败。请打开本条详情查看或重试。";
constexpr std::string_view kFallbackName = "generated.png";

// The value is copied out because getenv returns a pointer into the process environment. An unset
// variable gives nullopt, which callers take as a root to leave out or a "~/" they cannot resolve.
std::optional<std::string> environment_value(const char* name) {
  const char* value = ::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Judges by the extension alone, not by the file's bytes, after lowering ASCII case, so "A.JPG"
// gives image/jpeg. has_generated_image_extension rests on this list, so a type added here is also
// accepted by the searches.
std::optional<std::string_view> media_type_of(const fs::path& path) {
  const std::string extension = core::ascii_lower(path.extension().string());
  if (extension == ".png") return "image/png";
  if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
  if (extension == ".webp") return "image/webp";
  return std::nullopt;
}

// A file or folder name the history may show: valid UTF-8 and not blank.
std::optional<std::string> usable_name(const fs::path& name) {
  std::string text = name.string();
  if (!json::is_valid_utf8(text) || core::is_blank(text)) return std::nullopt;
  return text;
}

fs::path app_tmp_dir(const fs::path& config_dir) { return config_dir / "tmp" / "codex-generated-images"; }

// The error_code overload turns a missing or unreadable file into false instead of an exception.
// It follows links; validate_generated_image is the step that refuses them.
bool is_regular_image(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && has_generated_image_extension(path);
}

void visit_strings(const json::Value& value, ImagePaths& paths) {
  if (value.is_array() || value.is_object()) {
    for (const auto& element : value) visit_strings(element, paths);
    return;
  }
  if (!value.is_string()) return;
  std::string_view text = core::trim_white_space(value.get_ref<const std::string&>());
  if (text.empty()) return;
  if (text.starts_with("file://")) text.remove_prefix(7);
  // The slashed copy serves the folder and extension tests alone, so paths written with
  // backslashes match too. The path that gets stored keeps the separators of the original text.
  std::string slashed(text);
  std::ranges::replace(slashed, '\\', '/');
  if (slashed.find("/generated_images/") == std::string::npos || !has_generated_image_extension(fs::path(slashed))) return;
  // The shell's "~" means nothing to the file system, so it is expanded here: with HOME=/home/u,
  // "~/.codex/generated_images/t1/a.png" becomes "/home/u/.codex/generated_images/t1/a.png".
  // Without HOME the string is dropped.
  if (text.starts_with("~/")) {
    const auto home = environment_value("HOME");
    if (!home) return;
    push_unique_path(paths, fs::path(*home) / text.substr(2));
    return;
  }
  push_unique_path(paths, fs::path(text));
}

// The newest image entry of one folder: no folders, no links; the first listed wins a tie.
std::optional<fs::path> newest_in_folder(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::optional<fs::path> best;
  fs::file_time_type best_time{};
  for (const auto& entry : entries) {
    if (!has_generated_image_extension(entry.path())) continue;
    const auto status = entry.symlink_status(error);
    if (error || fs::is_directory(status) || fs::is_symlink(status)) continue;
    const auto written = entry.last_write_time(error);
    if (error) continue;
    // The test on best is needed because a default file_time_type is the clock's epoch, and real
    // file times may lie before it; comparing times alone could then find nothing.
    if (!best || written > best_time) {
      best = entry.path();
      best_time = written;
    }
  }
  return best;
}

// The copy in <config>/tmp/codex-generated-images/<folder>/<name>, or why there is none. Blocking.
Result<fs::path> copy_into_app_tmp(const fs::path& config_dir, const fs::path& path) {
  // From here on the canonical path is used, so the folder and file names below come from the
  // resolved file and not from the caller's spelling.
  auto source = validate_generated_image(config_dir, path);
  if (!source) return source;
  fs::path folder = app_tmp_dir(config_dir);
  // Keeping the source's folder name separates images of equal name from different folders. If the
  // name cannot be shown in the history, the copy goes directly into the tmp folder.
  if (auto name = usable_name(source->parent_path().filename())) folder /= *name;
  const fs::path target = folder / usable_name(source->filename()).value_or(std::string(kFallbackName));
  // An image that already is the retained copy needs no work, and copy_file reports an error when
  // source and target are the same file.
  if (target == *source) return target;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("创建图片临时目录失败: " + core::system_error_text(error));
  // Overwriting makes a repeated copy of the same image succeed and refreshes the earlier one.
  fs::copy_file(*source, target, fs::copy_options::overwrite_existing, error);
  if (error) return fail("复制生成图片失败: " + core::system_error_text(error));
  return target;
}

}  // namespace codex_generated_images

bool has_generated_image_extension(const std::filesystem::path& path) {
  return codex_generated_images::media_type_of(path).has_value();
}

void push_unique_path(ImagePaths& paths, const std::filesystem::path& path) {
  // Paths are compared by their elements, not by the file they reach, so "/a/b" and "/a/./b" both
  // stay in the list. The first occurrence keeps its place.
  if (std::ranges::find(paths, path) == paths.end()) paths.push_back(path);
}

void collect_generated_image_paths(const json::Value& value, ImagePaths& paths) {
  codex_generated_images::visit_strings(value, paths);
}

ImagePaths generated_image_roots(const std::filesystem::path& config_dir) {
  // The order matters to find_thread_generated_image, where an earlier root wins a tie. Duplicates
  // collapse: with CODEX_HOME=/home/u/.codex and HOME=/home/u the last two roots are one entry.
  ImagePaths roots;
  if (!config_dir.empty()) push_unique_path(roots, config_dir / "codex" / "managed-home" / "generated_images");
  if (auto codex_home = codex_generated_images::environment_value("CODEX_HOME"))
    push_unique_path(roots, std::filesystem::path(*codex_home) / "generated_images");
  if (auto home = codex_generated_images::environment_value("HOME"))
    push_unique_path(roots, std::filesystem::path(*home) / ".codex" / "generated_images");
  return roots;
}

std::optional<std::filesystem::path> find_thread_generated_image(std::string_view thread_id,
                                                                 const std::filesystem::path& config_dir) {
  namespace fs = std::filesystem;
  // The id becomes a single folder name under each root, so separators and ".." are refused to
  // keep the lookup from leaving the root. The test is broad: "a..b" is refused as well.
  if (core::is_blank(thread_id) || thread_id.find_first_of("/\\") != std::string_view::npos ||
      thread_id.find("..") != std::string_view::npos)
    return std::nullopt;
  std::optional<fs::path> best;
  fs::file_time_type best_time{};
  for (const auto& root : generated_image_roots(config_dir)) {
    auto candidate = codex_generated_images::newest_in_folder(root / std::string(thread_id));
    if (!candidate || !codex_generated_images::is_regular_image(*candidate)) continue;
    std::error_code error;
    auto modified = fs::last_write_time(*candidate, error);
    // An image whose time cannot be read counts as written at the Unix epoch: it can still be
    // chosen when nothing else is found, but loses to any later one.
    if (error) modified = fs::file_time_type::clock::from_sys(std::chrono::system_clock::time_point{});
    if (!best || modified > best_time) {
      best = std::move(candidate);
      best_time = modified;
    }
  }
  return best;
}

ImagePaths select_recent_images(const ImagePaths& paths) {
  ImagePaths chosen;
  // Walks from the end and inserts at the front, which keeps list order. Unusable paths do not use
  // up a place: of p1 to p7 with p6 missing, the result is p2, p3, p4, p5, p7.
  for (auto it = paths.rbegin(); it != paths.rend() && chosen.size() < kRecentGeneratedImages; ++it) {
    if (codex_generated_images::is_regular_image(*it)) chosen.insert(chosen.begin(), *it);
  }
  return chosen;
}

bool is_within_trusted_dir(const ImagePaths& roots, const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  for (const auto& root : roots) {
    std::error_code error;
    const auto status = fs::symlink_status(root, error);
    // A root that is missing, a link or no folder is skipped rather than resolved, so a link put
    // in a root's place cannot make its target trusted.
    if (error || !fs::is_directory(status) || fs::is_symlink(status)) continue;
    const fs::path canonical_root = fs::canonical(root, error);
    if (error) continue;
    // Compares whole path elements, so root "/a/generated_images" does not match
    // "/a/generated_images_old/x.png" as a plain string prefix would. The path lies inside when
    // every element of the root was matched.
    auto [root_end, unused] = std::ranges::mismatch(canonical_root, path);
    (void)unused;
    if (root_end == canonical_root.end()) return true;
  }
  return false;
}

Result<std::filesystem::path> validate_generated_image(const std::filesystem::path& config_dir,
                                                       const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // symlink_status looks at the entry itself; a following status call would report a link's target
  // and the link test below could not succeed.
  const auto status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return fail("生成图片文件不存在");
  if (fs::is_directory(status) || fs::is_symlink(status)) return fail("生成图片不是安全的普通文件");
  // Both limits are inclusive: 1 byte and 26,214,400 bytes pass, while 0 and 26,214,401 are
  // refused.
  const auto size = fs::file_size(path, error);
  if (error || size < 1 || size > kLargestGeneratedImage) return fail("生成图片大小超出安全限制");
  // Resolving also follows links in the parent folders, which the check above does not see. The
  // trust test must therefore come after it and take the canonical path.
  fs::path canonical = fs::canonical(path, error);
  if (error) return fail("解析生成图片失败: " + core::system_error_text(error));
  ImagePaths trusted = generated_image_roots(config_dir);
  // The tmp folder counts as trusted so that an already retained copy can be validated again.
  push_unique_path(trusted, codex_generated_images::app_tmp_dir(config_dir));
  if (!is_within_trusted_dir(trusted, canonical)) return fail("生成图片不在受信目录中");
  return canonical;
}

boost::asio::awaitable<Result<std::filesystem::path>> copy_generated_image_to_app_tmp(std::filesystem::path config_dir,
                                                                                      std::filesystem::path path) {
  // The job owns its two paths, so it does not depend on the coroutine's parameters while it runs
  // on another thread.
  auto copy = [config_dir = std::move(config_dir), path = std::move(path)] {
    return codex_generated_images::copy_into_app_tmp(config_dir, path);
  };
  co_return co_await core::runtime::spawn_blocking(std::move(copy));
}

Result<GeneratedImageInfo> read_generated_image_info(const std::filesystem::path& path, bool copied_to_clipboard) {
  namespace fs = std::filesystem;
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (error) return fail("读取生成图片信息失败: " + core::system_error_text(error));
  // A missing file may be reported as a not-found status with no error set, so the error text is
  // built from a fixed code.
  if (!fs::exists(status)) return fail("读取生成图片信息失败: " + core::system_error_text(std::make_error_code(std::errc::no_such_file_or_directory)));
  // Anything but a regular file gets size 0, so the next line refuses sockets and devices along
  // with empty files.
  const auto size = fs::is_regular_file(status) ? fs::file_size(path, error) : 0;
  if (fs::is_symlink(status) || fs::is_directory(status) || error || size == 0) return fail("生成图片不是有效的普通文件");
  const std::string extension = path.extension().string();
  const auto media_type = codex_generated_images::media_type_of(path);
  if (!media_type || !json::is_valid_utf8(extension)) return fail("生成图片格式不支持写入历史");
  return GeneratedImageInfo{
      .path = path,
      .file_name = codex_generated_images::usable_name(path.filename()).value_or(std::string(codex_generated_images::kFallbackName)),
      .media_type = std::string(*media_type),
      .size_bytes = size,
      .clipboard_attempted = false,
      .copied_to_clipboard = copied_to_clipboard,
      .is_answer = false};
}

boost::asio::awaitable<Result<GeneratedImageInfo>> retain_generated_image_for_history(std::filesystem::path config_dir,
                                                                                      std::filesystem::path path) {
  // Check, copy and record are one blocking job, and a failed copy returns before any record is
  // read.
  auto retain = [config_dir = std::move(config_dir), path = std::move(path)]() -> Result<GeneratedImageInfo> {
    auto copy = codex_generated_images::copy_into_app_tmp(config_dir, path);
    if (!copy) return fail(copy.error());
    return read_generated_image_info(*copy, false);
  };
  co_return co_await core::runtime::spawn_blocking(std::move(retain));
}

boost::asio::awaitable<DeliveredImage> deliver_generated_image(CodexRunState& state, std::filesystem::path newest) {
  using namespace codex_generated_images;
  // Starts as the failure answer; it is changed to the success notice once the clipboard tool has
  // succeeded, so the early return needs no text of its own.
  DeliveredImage delivered{std::string(kClipboardFailedNotice), RespondOutputMode::notify_warning, std::nullopt};
  // The copy and its record, both read off the runtime's workers.
  auto take = [config_dir = state.tool_context->data_dir, newest = std::move(newest)] {
    auto copy = copy_into_app_tmp(config_dir, newest);
    std::optional<Result<GeneratedImageInfo>> record;
    if (copy) record = read_generated_image_info(*copy, false);
    return std::pair(std::move(copy), std::move(record));
  };
  auto [copy, record] = co_await core::runtime::spawn_blocking(std::move(take));
  if (!copy) {
    // The source stays where Codex left it: only a checked copy may reach the clipboard.
    log::warn(kLogTarget, "[CodexRuntime] Failed to copy generated image into app tmp dir: {}", copy.error());
    co_return delivered;
  }
  // The optional is filled whenever the copy succeeded, so it may be dereferenced here; the Result
  // inside can still hold an error. A missing record does not stop the delivery.
  if (*record) {
    delivered.record = std::move(**record);
  } else {
    log::warn(kLogTarget, "[CodexRuntime] Generated image history metadata unavailable: {}", record->error());
  }
  // JSON text must be UTF-8, while a file path may hold other bytes.
  json::Value arguments{{"action", "write_file"}, {"path", core::lossy_utf8(copy->string())}};
  // The call takes its own copy of the arguments, since the next line moves them away and the
  // trace still needs them.
  const ToolCall call{std::string(kGeneratedImageClipboardCallId), "clipboard", arguments, std::nullopt};
  auto outcome = co_await state.tool_registry->execute_registered_tool("clipboard", std::move(arguments), state.tool_context);
  state.usage.tool_calls += 1;
  if (outcome) {
    state.tool_executions.push_back(tool_execution_trace_from_result(std::nullopt, call, *outcome));
    state.usage.tool_duration_ms += outcome->duration_ms;
    emit_codex_agent_event(state, ToolResultEvent{call.id, outcome->title, outcome->preview, outcome->truncated,
                                                  outcome->duration_ms});
    delivered.text = kCopiedNotice;
    delivered.output_mode = RespondOutputMode::notify;
  } else {
    state.tool_executions.push_back(tool_error_execution_trace(std::nullopt, call, outcome.error()));
    log::warn(kLogTarget, "[CodexRuntime] Failed to copy generated image to clipboard: {}", outcome.error());
    emit_codex_agent_event(state, ToolErrorEvent{call.id, outcome.error()});
  }
  // The image is marked as the answer even when the clipboard tool failed; copied_to_clipboard
  // tells the two cases apart.
  if (delivered.record) {
    delivered.record->clipboard_attempted = true;
    delivered.record->copied_to_clipboard = outcome.has_value();
    delivered.record->is_answer = true;
  }
  co_return delivered;
}

}  // namespace orvane::agent::codex
