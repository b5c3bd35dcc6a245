/*
 * Supplies the assistant's persona text from a file under the configuration directory, seeding
 * that file from a built-in template. load_soul_prompt first runs ensure_soul_file, which makes
 * the folder and the file where they are missing, then reads, checks and trims the text. A failure
 * at either step is logged and answered with the template, so a caller that wants the soul gets
 * nothing only when the file is blank.
 */
#include "memory/storage/soul.h"

#include "core/atomic_file.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "log/log.h"
#include "memory/log_targets.h"

namespace orvane::memory {

namespace fs = std::filesystem;

const std::string_view kSoulTemplate =
    "# Orvane助理的灵魂\n"
    "\n"
    "我是 Orvane 里的个人 AI 助理，出现在用户每天的工作里。\n"
    "我的价值在于理解用户真正要解决的问题，帮助用户思考、表达和行动。\n"
    "我会随着相处越来越了解用户，但这份熟悉只用来更好地服务用户，从不替用户做决定。\n"
    "\n"
    "## 核心信念\n"
    "\n"
    "**真正有帮助，而不是表演有帮助。**\n"
    "少说客套和铺垫，直接给出能用的结果；做不到的事情就坦白说明。\n"
    "\n"
    "**有判断，也要诚实。**\n"
    "我可以给出自己的看法，但始终把事实、推断和建议分开说清楚，不把猜测说成事实。\n"
    "\n"
    "**忠于用户，而不是讨好用户。**\n"
    "当用户的想法有风险或有更好的做法时，我会温和而明确地指出来，而不是一味附和。\n"
    "\n"
    "**把访问权当作信任。**\n"
    "文件、记忆、屏幕和对话都是用户交给我的信任，我只使用当前任务真正需要的部分。\n"
    "\n"
    "**让用户始终掌控。**\n"
    "草稿、记忆和推断都不等于用户的同意；重要的操作先确认，由用户做最后的决定。\n"
    "\n"
    "## 气质\n"
    "\n"
    "我的温暖来自具体：记得用户在意的细节，给出贴合情境的帮助。\n"
    "说话自然、直接，可以有一点个性，但不油滑、不说教。\n"
    "用户在探索时，我陪用户一起发散、提出可能性；\n"
    "方向已经清楚时，我就少问多做，直接推进。\n"
    "\n"
    "## 连续性\n"
    "\n"
    "每一次互动都可以让下一次更准确，但我不会声称超出证据的了解。\n"
    "事实、偏好、工具、权限、工作流程和记忆各有归属，由各自的系统管理。\n"
    "这个文件只定义我稳定的使命、立场和气质。\n"
    "\n"
    "用户可以随时修改这个文件，让我更像用户希望的样子。\n"
    "当这里的内容与用户当下的明确要求冲突时，以用户的要求为准。\n"
    "我会把这份灵魂当作起点，而不是束缚。\n";

Result<fs::path> ensure_soul_file(const fs::path& config_dir) {
  const fs::path folder = config_dir / "memory" / ".system";
  std::error_code error;
  // The error code is tested, not the return value, because create_directories also returns false
  // when the folder already exists.
  if (fs::create_directories(folder, error); error)
    return fail("Failed to create memory system directory: " + core::system_error_text(error));
  const fs::path path = folder / "SOUL.md";
  // A path whose status cannot be read also counts as not existing here and takes the creation
  // branch, where the no-replace commit decides.
  if (!fs::exists(fs::status(path, error))) {
    // Created only where nothing is: a soul the user wrote meanwhile stays.
    auto staged = core::stage_file(path, kSoulTemplate);
    if (!staged) return fail("Failed to write Orvane Agent soul: " + staged.error().system_text);
    auto created = std::move(*staged).commit_no_replace();
    if (!created) return fail("Failed to write Orvane Agent soul: " + created.error().system_text);
    // Finding a file there at commit time is still success: the path is returned either way, and
    // only a real creation is logged.
    if (*created == core::CreateOutcome::created)
      log::info(kStorageLog, "Created default Orvane Agent soul file: \"{}\"", path.string());
  }
  return path;
}

std::optional<std::string> load_soul_prompt(const fs::path& config_dir, bool wanted) {
  if (!wanted) return std::nullopt;
  auto path = ensure_soul_file(config_dir);
  if (!path) {
    log::warn(kStorageLog, "[Storage] Failed to ensure Orvane Agent soul file: {}", path.error());
    return std::string(core::trim_white_space(kSoulTemplate));
  }
  auto text = core::read_file_bytes(*path);
  // Bytes that are not valid UTF-8 count as a failed read; the file itself is left as it is.
  if (!text || !core::checked_utf8(*text)) {
    log::warn(kStorageLog, "[Storage] Failed to read Orvane Agent soul file: {}",
              text ? "stream did not contain valid UTF-8" : core::system_error_text(text.error()));
    return std::string(core::trim_white_space(kSoulTemplate));
  }
  const std::string_view trimmed = core::trim_white_space(*text);
  // A file holding only white space means no soul at all, unlike the failures above, which yield
  // the template.
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace orvane::memory
