#pragma once
// The built-in base URLs of the language-model services: the presets of a new
// configuration, the per-provider fallbacks of the settings lookups and the
// defaults of the provider kinds all name them from here.
#include <string_view>

namespace orvane::config {

inline constexpr std::string_view kVolcengineArkBaseUrl = "https://ark.cn-beijing.volces.com/api/v3";
inline constexpr std::string_view kArkAgentPlanBaseUrl = "https://ark.cn-beijing.volces.com/api/plan/v3";
inline constexpr std::string_view kArkCodingPlanBaseUrl = "https://ark.cn-beijing.volces.com/api/coding/v3";
inline constexpr std::string_view kOpenAiBaseUrl = "https://api.openai.com/v1";
inline constexpr std::string_view kXaiBaseUrl = "https://api.x.ai/v1";
inline constexpr std::string_view kZhipuBaseUrl = "https://open.bigmodel.cn/api/paas/v4";
inline constexpr std::string_view kDeepSeekBaseUrl = "https://api.deepseek.com/v1";
inline constexpr std::string_view kQwenBaseUrl = "https://dashscope.aliyuncs.com/compatible-mode/v1";
inline constexpr std::string_view kOllamaBaseUrl = "http://localhost:11434";
inline constexpr std::string_view kKimiBaseUrl = "https://api.moonshot.cn/v1";
// Mainland-China MiniMax host: the international one is migrated to it on load.
inline constexpr std::string_view kMiniMaxBaseUrl = "https://api.minimaxi.com/v1";
inline constexpr std::string_view kMiniMaxInternationalBaseUrl = "https://api.minimax.io/v1";
inline constexpr std::string_view kSiliconFlowBaseUrl = "https://api.siliconflow.cn/v1";
// A documentation placeholder (RFC 2606): the user supplies the real endpoint.
inline constexpr std::string_view kOpenAiCompatiblePlaceholderUrl = "https://api.example.com/v1";
inline constexpr std::string_view kOpenRouterBaseUrl = "https://openrouter.ai/api/v1";
inline constexpr std::string_view kStepFunBaseUrl = "https://api.stepfun.com/v1";
inline constexpr std::string_view kGeminiBaseUrl = "https://generativelanguage.googleapis.com/v1beta";
inline constexpr std::string_view kClaudeBaseUrl = "https://api.anthropic.com/v1";
inline constexpr std::string_view kLmStudioBaseUrl = "http://localhost:1234/v1";
inline constexpr std::string_view kMimoBaseUrl = "https://api.xiaomimimo.com/v1";
inline constexpr std::string_view kMimoTokenPlanBaseUrl = "https://token-plan-cn.xiaomimimo.com/v1";
// The maker's account service (login-token and member requests).
inline constexpr std::string_view kAccountApiBaseUrl = "https://api.orvane.app";

}  // namespace orvane::config
