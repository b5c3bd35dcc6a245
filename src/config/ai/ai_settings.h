#pragma once
// The settings records of the AI section besides the provider table. Every
// member is optional: the readers keep exactly what the file gives and the load
// completion of the configuration store fills what its users need.
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::config {

struct AiCorrectionSettings {
  std::optional<bool> enabled;
  std::optional<bool> enabled_presshold;  // older layout, folded into `enabled` on load
  std::optional<bool> enabled_toggle;     // older layout, folded into `enabled` on load
  std::optional<std::string> provider;    // provider id, or "none"
  std::optional<bool> use_function_call;
  // The older custom-prompt mode: kept only until the prompt migration moves them.
  std::optional<bool> use_custom_prompt;
  std::optional<std::uint64_t> timeout_secs;  // seconds
  std::optional<double> temperature;
  std::optional<std::uint32_t> max_output_tokens;
  std::optional<std::string> system_prompt;
  std::optional<std::string> system_prompt_text;
  std::optional<std::string> user_prompt;
  bool operator==(const AiCorrectionSettings&) const = default;
};

struct InputAssistantSettings {
  std::optional<std::string> provider;
  std::optional<std::string> model;
  std::optional<std::string> reasoning_effort;
  std::optional<std::string> service_tier;
  std::optional<bool> use_dictionary;
  std::optional<bool> use_memory;
  std::optional<bool> agent_mode_enabled;
  std::optional<bool> use_screenshot;  // unset counts as true
  bool operator==(const InputAssistantSettings&) const = default;
};

struct ChatModelSettings {
  std::optional<std::string> provider;
  std::optional<std::string> model;
  std::optional<std::string> reasoning_effort;
  std::optional<std::string> service_tier;
  bool operator==(const ChatModelSettings&) const = default;
};

// Proxy settings handed to the local Codex child process (not the app's own HTTP).
struct CodexNetworkSettings {
  std::optional<std::string> proxy_mode;  // "auto", "manual" or "disabled"
  std::optional<std::string> proxy_url;
  std::optional<std::string> no_proxy;    // comma-separated hosts
  bool operator==(const CodexNetworkSettings&) const = default;
};

}  // namespace orvane::config
