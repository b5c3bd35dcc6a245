#include "agent/codex/codex_failure.h"

#include <array>

namespace orvane::agent::codex {

namespace codex_failure {

struct KindText {
  std::string_view name;
  std::string_view message;
};

// In the order of CodexFailureKind.
constexpr std::array<KindText, 9> kKinds{{
    {"not_found", "未找到可用的 Codex CLI"},
    {"invalid_explicit_path", "指定的 Codex CLI 路径无效"},
    {"stale_launcher", "PATH 中的 codex 命令无法运行，请检查 PATH 或重新安装 Codex CLI"},
    {"missing_dependency", "已找到 Codex 启动器，但缺少它依赖的运行环境"},
    {"unsupported_version", "当前 Codex 版本不支持所需的 app-server 协议"},
    {"permission_denied", "没有权限运行找到的 Codex CLI"},
    {"launch_failed", "Codex CLI 启动失败"},
    {"launch_timeout", "Codex CLI 启动超时"},
    {"handshake_failed", "Codex CLI 可以启动，但 app-server 初始化失败"},
}};

}  // namespace codex_failure

std::string_view failure_kind_name(CodexFailureKind kind) {
  return codex_failure::kKinds[static_cast<std::size_t>(kind)].name;
}

std::string_view failure_kind_message(CodexFailureKind kind) {
  return codex_failure::kKinds[static_cast<std::size_t>(kind)].message;
}

}  // namespace orvane::agent::codex
