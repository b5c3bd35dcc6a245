#pragma once
// The SKILL.md texts of the six built-in skills, as written (line feeds; the
// built-in list holds them with CR LF line ends, as the shipped files have).
#include <span>
#include <string_view>

namespace orvane::skills {

// "轻度整理", "深度整理".
std::span<const std::string_view> builtin_voice_input_texts();
// "zov", "语音修改", "打开网站", "orvane-troubleshooting".
std::span<const std::string_view> builtin_voice_assistant_texts();

}  // namespace orvane::skills
