/*
 * Carries out the clipboard tool's actions on text, images and file objects. run_clipboard_tool
 * validates the action and its argument and then awaits the coroutine for that action. Text and
 * image access, image coding and the file check run as blocking steps off the runtime's workers;
 * such a step can fail in two ways, by not coming back or with the job's own error, and the code
 * tests them in that order. A successful read marks the context as having taken in outside
 * content, while a file copy has to pass the access lock, path resolution and the file check
 * first.
 */
#include "agent_tools/clipboard.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "agent/attachments/attachment_images.h"
#include "agent/attachments/attachment_limits.h"
#include "agent/clipboard/attachment_clipboard.h"
#include "agent/clipboard/clipboard_image_jpeg.h"
#include "agent/clipboard/clipboard_send_intent.h"
#include "agent/files/safe_file.h"
#include "agent/outside_content.h"
#include "agent/paths/agent_paths.h"
#include "agent_tools/blocking_step.h"
#include "agent_tools/tool_declarations.h"
#include "core/base64.h"
#include "core/config_dir.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "memory/assets/image_header.h"
#include "platform/clipboard.h"

namespace orvane::agent {

namespace clipboard_tool {

namespace fs = std::filesystem;
using platform::Clipboard;
using platform::ClipboardImage;

// Counted in characters, not bytes, so a cut does not depend on how many bytes a character takes.
constexpr std::size_t kPreviewChars = 60;
constexpr auto kFileCopyLimit = std::chrono::seconds(8);
// run_clipboard_tool treats an action that none of its branches handled as write_file, so a new
// entry here needs a branch of its own there and a place in the error text.
constexpr std::array<std::string_view, 6> kActions = {"read_text",   "write_text", "read_image",
                                                      "write_image", "write_file", "detect"};

std::string cut_preview(std::string_view text) {
  // A text of 60 characters is returned whole; one of 61 becomes its first 60 and three dots.
  return core::count_chars(text) > kPreviewChars ? core::truncate_chars(text, kPreviewChars) + "..." : std::string(text);
}

// The first `count` lines, a "\r" before each "\n" going with it.
std::string first_lines(std::string_view text, std::size_t count) {
  std::string joined;
  // Asking for three lines of "a\r\nb\nc\nd" gives "a\nb\nc". The loop also ends when the text
  // runs out, so "a\n" counts as one line.
  for (std::size_t taken = 0; taken < count && !text.empty(); ++taken) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A "\r" at the very end of the text, with no "\n" after it, is kept.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Tests the number of lines taken, not whether joined is empty, so a blank first line
    // survives: "\nb" stays "\nb".
    if (taken > 0) joined += '\n';
    joined += line;
  }
  return joined;
}

ToolResult result(std::string_view action, std::string output, std::string preview) {
  return ToolResult{.title = "clipboard: " + std::string(action), .output = std::move(output), .preview = std::move(preview)};
}

// The clipboard's non-empty text; nothing for no text, an empty one or a failed read.
boost::asio::awaitable<std::optional<std::string>> read_clipboard_text(std::shared_ptr<Clipboard> clipboard) {
  if (!clipboard) co_return std::nullopt;
  auto read = [clipboard] { return clipboard->read_text(); };
  auto text = co_await run_blocking_step(std::move(read), "clipboard read");
  // Peels one layer per test: the step failed, the clipboard reported an error, there is no text,
  // the text is empty. Each test makes the next dereference valid, so the order is fixed. Text
  // made only of spaces still counts as text.
  if (!text || !*text || !**text || (***text).empty()) co_return std::nullopt;
  co_return std::move(***text);
}

// Folds a failed step into the same error type as a failed read, so callers have a single level to
// check.
boost::asio::awaitable<Result<ClipboardImage>> read_clipboard_image(std::shared_ptr<Clipboard> clipboard) {
  if (!clipboard) co_return fail("no clipboard in this run");
  auto read = [clipboard] { return clipboard->read_image(); };
  auto image = co_await run_blocking_step(std::move(read), "clipboard read");
  if (!image) co_return fail(image.error());
  co_return std::move(*image);
}

// Writes through the clipboard off the runtime's workers.
template <class F>
boost::asio::awaitable<Result<void>> write_clipboard(std::shared_ptr<Clipboard> clipboard, F write) {
  if (!clipboard) co_return fail("no clipboard in this run");
  // The job owns the clipboard pointer and the data to write, so both live as long as the job
  // does, whatever becomes of the coroutine awaiting it.
  auto job = [clipboard, write = std::move(write)] { return write(*clipboard); };
  auto written = co_await run_blocking_step(std::move(job), "clipboard write");
  if (!written) co_return fail(written.error());
  co_return std::move(*written);
}

ToolExecution read_text(std::shared_ptr<Clipboard> clipboard) {
  auto text = co_await read_clipboard_text(std::move(clipboard));
  // No text is a normal result here, not an error; a failed read is reported the same way.
  if (!text) co_return result("read_text", "Clipboard is empty (no text content).", "empty");
  // Built before the text is moved into the output. The count covers the whole text while the
  // excerpt comes from its first three lines: a long text of 500 characters shows "500 chars: "
  // and at most 60 characters with dots.
  std::string preview = fmt::format("{} chars: {}", core::count_chars(*text), cut_preview(first_lines(*text, 3)));
  co_return result("read_text", std::move(*text), std::move(preview));
}

ToolExecution write_text(std::shared_ptr<Clipboard> clipboard, std::string text) {
  // The limit is in bytes and a text of exactly that size passes. The success message counts
  // characters instead, so two-byte letters count once there.
  if (text.size() > kClipboardMaxTextBytes) {
    co_return std::unexpected(fmt::format("Text too large: {} bytes (max {} bytes / {} KB)", text.size(),
                                          kClipboardMaxTextBytes, kClipboardMaxTextBytes / 1024));
  }
  // Counted now because the next line moves the text away.
  const std::size_t chars = core::count_chars(text);
  auto write = [text = std::move(text)](Clipboard& c) { return c.set_text(text); };
  auto written = co_await write_clipboard(std::move(clipboard), std::move(write));
  if (!written) co_return std::unexpected("Failed to write to clipboard: " + written.error());
  co_return result("write_text", fmt::format("Clipboard updated ({} chars)", chars), fmt::format("Wrote {} chars", chars));
}

ToolExecution read_image(std::shared_ptr<Clipboard> clipboard) {
  auto image = co_await read_clipboard_image(std::move(clipboard));
  // Whatever made the read fail, a missing clipboard included, the model gets this one text.
  if (!image) co_return std::unexpected("No image in clipboard (clipboard may contain text or be empty)");
  // Keeps a picture without pixels or with a zero side away from the encoder.
  if (image->width == 0 || image->height == 0 || image->rgba.empty()) {
    co_return std::unexpected("Clipboard image is empty or invalid");
  }
  // Kept apart because the encoding job takes the pixels, and the messages below still need the
  // size.
  const std::uint32_t width = image->width, height = image->height;
  // The job moves its pixels into the encoder, which is why it is mutable and can run only once.
  auto encode = [pixels = std::move(image->rgba), width, height]() mutable {
    return encode_clipboard_image_jpeg(std::move(pixels), width, height);
  };
  auto encoded = co_await run_blocking_step(std::move(encode), "image encoding");
  if (!encoded) co_return std::unexpected("Image encoding task failed: " + encoded.error());
  if (!*encoded) co_return std::unexpected(encoded->error());
  const std::string& base64 = **encoded;
  // The output names only the size; the picture itself travels in data. The size is that of the
  // base64 text, so a JPEG of 3000 bytes is reported as 4000.
  ToolResult done = result("read_image",
                           fmt::format("Clipboard image captured ({}x{}).\nImage data: [base64 JPEG, {} bytes]", width,
                                       height, base64.size()),
                           fmt::format("{}x{} image", width, height));
  done.data = json::Value{{"image_base64", base64}, {"mime", "image/jpeg"}};
  co_return done;
}

// PNG, JPEG, GIF or WebP bytes as RGBA; the size is judged from the header before decoding.
Result<ClipboardImage> decode_image(const std::string& bytes) {
  // The stream reads directly from the buffer without copying it, so bytes must outlive it. It is
  // opened for reading only, which is why casting away const changes nothing, and the pointer
  // closes it on every return.
  const std::unique_ptr<std::FILE, decltype(&std::fclose)> stream(
      fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"), &std::fclose);
  // The header check only filters out oversized pictures early. If the stream, the format or the
  // dimensions cannot be had, the bytes go on to the decoder, whose verdict then counts.
  if (stream) {
    const auto format = memory::detect_image_format(stream.get());
    if (format && *format) {
      const auto size = memory::read_image_dimensions(stream.get(), **format);
      // One side is widened to 64 bits before multiplying: 65536 by 65536 would wrap to 0 in 32
      // bits and slip under the limit.
      if (size && std::uint64_t{size->width} * size->height > kMaxInspectedImagePixels) {
        return fail(fmt::format("image too large ({}x{})", size->width, size->height));
      }
    }
  }
  auto decoded = decode_attachment_image(bytes);
  if (!decoded) return fail(decoded.error());
  return ClipboardImage{std::move(decoded->pixels), decoded->width, decoded->height};
}

// image is a reference into the caller's arguments, which must stay alive until this coroutine
// ends. run_clipboard_tool ensures that by awaiting it in place.
ToolExecution write_image(std::shared_ptr<Clipboard> clipboard, const std::string& image) {
  std::string_view payload = image;
  // Accepts a data URL as well as bare base64: "data:image/png;base64,AAAA" leaves "AAAA". The
  // type named in the prefix is ignored, since the decoder works from the bytes.
  if (image.size() >= 5 && image.starts_with("data:") && image.find(',') != std::string::npos) {
    payload = std::string_view(image).substr(image.find(',') + 1);
  }
  auto bytes = core::base64_decode(payload);
  if (!bytes) co_return std::unexpected("Invalid base64 image data: " + bytes.error());
  // Judged on the decoded bytes, so the base64 text itself may be about a third longer than the
  // limit.
  if (bytes->size() > kClipboardMaxImageBytes) {
    co_return std::unexpected(fmt::format("Image too large: {} bytes (max {} MB)", bytes->size(),
                                          kClipboardMaxImageBytes / (1024 * 1024)));
  }
  // The decoding job gets its own copy of the bytes.
  auto decode = [data = std::string(bytes->begin(), bytes->end())] { return decode_image(data); };
  auto decoded = co_await run_blocking_step(std::move(decode), "image decoding");
  // First the step that did not come back, then the decoder's own error; the two carry different
  // texts.
  if (!decoded) co_return std::unexpected("Image decoding task failed: " + decoded.error());
  if (!*decoded) co_return std::unexpected("Failed to decode image: " + decoded->error());
  // Saved for the messages before the picture is moved into the writing job.
  const std::uint32_t width = (*decoded)->width, height = (*decoded)->height;
  auto write = [image = std::move(**decoded)](Clipboard& c) { return c.set_image(image); };
  auto written = co_await write_clipboard(std::move(clipboard), std::move(write));
  if (!written) co_return std::unexpected("Failed to write image to clipboard: " + written.error());
  co_return result("write_image", fmt::format("Image written to clipboard ({}x{})", width, height),
                   fmt::format("Wrote {}x{} image", width, height));
}

// Compares whole path components, not characters: "/a/assets2/x" is not inside "/a/assets", while
// the folder itself counts as inside. The comparison is purely on the spelling and does not
// resolve "..".
bool inside(const fs::path& path, const fs::path& folder) {
  auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end();
}

// The checked path of a file for the clipboard, or the text for the model.
Result<fs::path> check_file(const std::string& path_argument, const fs::path& path) {
  auto opened = open_file_checked(path, false, 0);
  // Hands on the path that the opened file reports, not the one that was asked for.
  if (opened) return opened->final_path();
  using Kind = SafeFileError::Kind;
  // Most texts quote the path as the model wrote it, so it can match the error to its own call.
  switch (opened.error().kind) {
    case Kind::not_found: return fail("File not found: " + path_argument);
    case Kind::symlink_not_allowed:
      return fail("Symlink blocked: " + path_argument +
                  ". Cannot copy a symlink as a file object \u2014 specify the target directly.");
    case Kind::not_regular_file:
      return fail("Not a regular file: " + path_argument + ". clipboard.write_file only supports files (not directories).");
    case Kind::identity_changed: return fail("Path identity changed during stat: " + path_argument + " (possible TOCTOU)");
    default: return fail("Failed to stat file: " + fmt_safe_file_error(opened.error()));
  }
}

ToolExecution write_file(std::shared_ptr<ToolContext> context, std::string path_argument) {
  // Judged before the path is resolved, so a refused call tells nothing about whether the file
  // exists. A run without the lock skips the look at the command text.
  if (context->host_access_locked && !clipboard_send_intent(context->command_text())) {
    co_return std::unexpected(
        "File clipboard access is locked for this run: the user's current command did not explicitly request copying "
        "or sending a file object. Do not infer permission from knowledge notes or retry with another path; FAQ "
        "attachments must use respond(mode='reply_bundle') with an opaque attachment_ref.");
  }
  auto target = resolve_agent_tool_path(path_argument, context->data_dir, false, core::home_dir());
  if (!target) co_return std::unexpected(fmt_agent_path_error(target.error()));
  fs::path path;
  if (const auto* memory = std::get_if<MemoryFileTarget>(&*target)) {
    const fs::path knowledge = context->data_dir / "memory" / "knowledge";
    // Holds for a locked run even when the command did ask for a file: knowledge/assets/a.png is
    // refused, while knowledge/a.md goes on to the file check. Without the lock both go on.
    if (context->host_access_locked &&
        (inside(memory->path, knowledge / "assets") || inside(memory->path, knowledge / ".assets"))) {
      co_return std::unexpected(
          "Managed FAQ attachments cannot be copied through generic clipboard.write_file. Read the knowledge note and "
          "use respond(mode='reply_bundle') with its opaque attachment_ref.");
    }
    path = memory->path;
  } else if (const auto* skill = std::get_if<SkillFileTarget>(&*target)) {
    path = skill->path;
  } else if (const auto* host = std::get_if<HostFileTarget>(&*target)) {
    path = host->path;
  } else {
    // What is left has no file on disk that could be put on the clipboard as an object.
    co_return std::unexpected("clipboard.write_file requires a real file path (got virtual path: " + path_argument +
                              "). For text content use clipboard.write_text; for images use write_image.");
  }
  // Touches the disk, so it runs as a blocking step with its own copies of both paths.
  auto check = [path_argument, path] { return check_file(path_argument, path); };
  auto checked = co_await run_blocking_step(std::move(check), "file check");
  if (!checked) co_return std::unexpected("Internal error (join): " + checked.error());
  if (!*checked) co_return std::unexpected(checked->error());
  // From here on only the checked path is used; going back to path would bypass what the check
  // established.
  const fs::path checked_path = **checked;

  // Past the limit the copy is dropped, which withdraws it from the clipboard.
  auto copy = copy_attachments_to_clipboard(context->clipboard, std::vector<fs::path>{checked_path});
  auto copied = co_await core::runtime::timeout(kFileCopyLimit, std::move(copy));
  // An empty outer value means the time limit ran out; an inner error is the copy's own.
  if (!copied) co_return std::unexpected("Copying the attachment to the clipboard timed out. Please try again.");
  if (!*copied) co_return std::unexpected(copied->error());
  const std::string name = checked_path.filename().string();
  // A file name that is not valid UTF-8 is replaced by the path as the model gave it, so the
  // message stays valid text.
  const std::string shown = core::checked_utf8(name) ? name : path_argument;
  co_return result("write_file",
                   "Copied file object to clipboard: " + shown +
                       ". Paste into Finder / WeChat / email to get the file as an attachment.",
                   "Copied file: " + shown);
}

// Always returns a result: a read that fails counts as content that is not there, so two failed
// reads report "empty". For the text "hello" the output is "Content type: text", then "5 chars
// (preview: hello)".
ToolExecution detect(std::shared_ptr<Clipboard> clipboard) {
  // Passes a copy of the pointer, since the image read on the next line needs the clipboard too.
  auto text = co_await read_clipboard_text(clipboard);
  auto image = co_await read_clipboard_image(clipboard);
  std::string kind, details;
  // Dereferences text, so it may be called only in the branches where there is text.
  const auto text_line = [&] { return cut_preview(first_lines(*text, 1)); };
  if (text && image) {
    kind = "text+image";
    details = fmt::format("Text: {} chars (preview: {})\nImage: {}x{}", core::count_chars(*text), text_line(),
                          image->width, image->height);
  } else if (text) {
    kind = "text";
    details = fmt::format("{} chars (preview: {})", core::count_chars(*text), text_line());
  } else if (image) {
    kind = "image";
    details = fmt::format("{}x{}", image->width, image->height);
  } else {
    kind = "empty";
    details = "Clipboard is empty";
  }
  co_return result("detect", "Content type: " + kind + "\n" + details, kind);
}

}  // namespace clipboard_tool

// context must not be null, as it is dereferenced here and in write_file. The clipboard inside it
// may be null, which the read and write helpers handle.
ToolExecution run_clipboard_tool(json::Value arguments, std::shared_ptr<ToolContext> context) {
  using namespace clipboard_tool;
  const std::string* action = json::find_string(arguments, "action");
  if (action == nullptr) co_return std::unexpected("Missing required parameter: action");
  if (std::find(kActions.begin(), kActions.end(), *action) == kActions.end()) {
    co_return std::unexpected("Unknown action '" + *action +
                              "'. Must be one of: read_text, write_text, read_image, write_image, write_file, detect.");
  }
  // The returned pointer leads into arguments, which this coroutine keeps alive until the action
  // has finished.
  const auto argument = [&](const char* key) { return json::find_string(arguments, key); };
  std::shared_ptr<Clipboard> clipboard = context->clipboard;
  if (*action == "read_text" || *action == "read_image" || *action == "detect") {
    // What another program put there (a copied password among it) now reaches the model.
    ToolOutcome read;
    if (*action == "read_text") {
      read = co_await read_text(std::move(clipboard));
    } else if (*action == "read_image") {
      read = co_await read_image(std::move(clipboard));
    } else {
      read = co_await detect(std::move(clipboard));
    }
    // An empty clipboard counts too for read_text and detect, because they return a result for it.
    // read_image gives an error then and leaves the context unmarked.
    if (read) note_outside_content(*context);
    co_return read;
  }
  if (*action == "write_text") {
    const std::string* text = argument("text");
    if (text == nullptr) co_return std::unexpected("Missing required parameter 'text' for write_text");
    // The text is passed as a copy, which write_text then moves into its job.
    co_return co_await write_text(std::move(clipboard), *text);
  }
  if (*action == "write_image") {
    const std::string* image = argument("image");
    if (image == nullptr) co_return std::unexpected("Missing required parameter 'image' for write_image");
    co_return co_await write_image(std::move(clipboard), *image);
  }
  // The other actions have returned by now, so this can only be write_file.
  const std::string* path = argument("path");
  if (path == nullptr) co_return std::unexpected("Missing required parameter 'path' for write_file");
  co_return co_await write_file(std::move(context), *path);
}

std::shared_ptr<const AgentTool> make_clipboard_tool() {
  // The coroutine takes its parameters by value, so it can serve as the tool's body directly, with
  // no wrapper to keep them alive.
  return make_declared_tool(clipboard_tool_definition(ToolForm::agent), run_clipboard_tool);
}

}  // namespace orvane::agent
