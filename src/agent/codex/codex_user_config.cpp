/*
 * Turns Codex's own account of its configuration into two answers: the MCP server names to switch
 * off, and whether the run must be refused because its provider's key is withheld.
 * read_codex_config fetches the account; the two functions that read it work on the JSON alone.
 * Refusals that the user can act on begin with a fixed prefix, and is_codex_setup_failure
 * recognises them by that text.
 */
#include "agent/codex/codex_user_config.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "agent/secret_filters.h"
#include "core/text.h"

namespace orvane::agent::codex {

namespace codex_user_config {

// Adds the names under "mcp_servers" of one configuration; false when it is not a table of servers.
bool add_server_names(const json::Value& config, std::vector<std::string>& names) {
  if (!config.is_object()) return false;
  const json::Value* servers = json::find_member(config, "mcp_servers");
  // A missing or null table means no servers and counts as success; only a value of another type
  // is unreadable.
  if (servers == nullptr || servers->is_null()) return true;
  if (!servers->is_object()) return false;
  // Only the keys are read, so a server is listed whatever its own settings say.
  for (auto server = servers->begin(); server != servers->end(); ++server) names.push_back(server.key());
  return true;
}

// The kinds of layer below the session's flags, whose servers the thread's
// configuration switches off; every other kind (the managed configuration,
// a device profile, one this program does not know yet) may override them.
constexpr std::array<std::string_view, 4> kLayersBelowSessionFlags = {"system", "user", "project", "sessionFlags"};

// A layer without a textual type gives an empty string. That is not in the list above, so such a
// layer is treated as one the session's flags cannot override.
std::string layer_kind(const json::Value& layer) {
  const json::Value* name = json::find_member(layer, "name");
  const json::Value* type = name != nullptr ? json::find_member(*name, "type") : nullptr;
  return type != nullptr && type->is_string() ? type->get<std::string>() : std::string();
}

// Type "user" with file "/a/b.toml" gives "user /a/b.toml"; without a textual file only the type
// remains.
std::string layer_description(const json::Value& layer) {
  const json::Value* name = json::find_member(layer, "name");
  const json::Value* file = name != nullptr ? json::find_member(*name, "file") : nullptr;
  const std::string kind = layer_kind(layer);
  return file != nullptr && file->is_string() ? kind + " " + file->get<std::string>() : kind;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Accepts null and non-objects, so lookups can be chained without checks between them. The result
// points into the JSON value and is valid only while that value lives unchanged.
const std::string* string_member(const json::Value* object, std::string_view name) {
  const json::Value* member = object != nullptr && object->is_object() ? json::find_member(*object, name) : nullptr;
  return member != nullptr && member->is_string() ? &member->get_ref<const std::string&>() : nullptr;
}

}  // namespace codex_user_config

Result<std::vector<std::string>> codex_mcp_server_names(const json::Value& config_read) {
  using codex_user_config::add_server_names;
  std::vector<std::string> names;
  const json::Value* effective = json::find_member(config_read, "config");
  // An unreadable effective configuration is an error and not an empty list, because an empty list
  // would mean there is nothing to switch off.
  if (effective == nullptr || !add_server_names(*effective, names)) return fail("Codex 配置中没有可读的 MCP 服务器列表");
  // Layers may be absent or null; the effective configuration alone then supplies the names.
  if (const json::Value* layers = json::find_member(config_read, "layers"); layers != nullptr && !layers->is_null()) {
    if (!layers->is_array()) return fail("Codex 配置层无法读取");
    for (const json::Value& layer : *layers) {
      // A layer the program leaves out (an untrusted project) starts nothing;
      // naming its servers would add entries without a command.
      const json::Value* disabled = json::find_member(layer, "disabledReason");
      if (disabled != nullptr && !disabled->is_null()) continue;
      const json::Value* config = json::find_member(layer, "config");
      if (config == nullptr) return fail("Codex 配置层无法读取");
      // Kept apart from `names` so that a refusal can name just the servers of the layer at fault.
      std::vector<std::string> layer_names;
      if (!config->is_null() && !add_server_names(*config, layer_names)) return fail("Codex 配置层无法读取");
      const std::string kind = codex_user_config::layer_kind(layer);
      // Kind matters only when the layer names a server: an overriding layer with none passes,
      // while one with a single server ends the whole call.
      if (!layer_names.empty() && std::ranges::find(codex_user_config::kLayersBelowSessionFlags, kind) ==
                                      codex_user_config::kLayersBelowSessionFlags.end()) {
        return fail(fmt::format("{}{} 启用了 MCP 服务器 {}，它在本次运行的设置之上，无法关闭；请在该配置层中停用它后重试",
                                kCodexLockedMcpServerPrefix, codex_user_config::layer_description(layer),
                                codex_user_config::joined(layer_names)));
      }
      names.insert(names.end(), layer_names.begin(), layer_names.end());
    }
  }
  // std::unique drops only neighbouring duplicates, so the sort must come first. Effective names
  // b, a and a layer's a become a, a, b and then a, b.
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Matching is by the start of the text, so putting other words in front of a refusal hides it from
// this test. The layer prefix ends in a space, which keeps the plain "Codex 配置层无法读取" error from
// matching.
bool is_codex_setup_failure(std::string_view error) {
  return error.starts_with(kCodexWithheldKeyPrefix) || error.starts_with(kCodexLockedMcpServerPrefix);
}

// Follows `model_provider` to its entry in `model_providers` and then to `env_key`. A break
// anywhere in that chain means no refusal, as does a variable whose name is_secret_env_var does
// not class as secret.
std::optional<std::string> codex_withheld_key_refusal(const json::Value& config_read) {
  using codex_user_config::string_member;
  const json::Value* effective = json::find_member(config_read, "config");
  const std::string* provider_id = string_member(effective, "model_provider");
  if (provider_id == nullptr) return std::nullopt;
  // `effective` cannot be null here, since a provider id was read from it.
  const json::Value* providers = effective->is_object() ? json::find_member(*effective, "model_providers") : nullptr;
  const json::Value* provider =
      providers != nullptr && providers->is_object() ? json::find_member(*providers, *provider_id) : nullptr;
  const std::string* variable = string_member(provider, "env_key");
  if (variable == nullptr || !is_secret_env_var(*variable)) return std::nullopt;
  return fmt::format("{}{} 读取密钥，而 Orvane 不把密钥类环境变量交给它启动的程序。请在 Codex 中登录，或改用 Orvane 授权后重试",
                     kCodexWithheldKeyPrefix, *variable);
}

boost::asio::awaitable<Result<json::Value>> read_codex_config(CodexAppServer& session, const std::filesystem::path& cwd) {
  // `includeLayers` asks for the "layers" member that codex_mcp_server_names checks; without it,
  // only the effective names could be examined.
  json::Value params{{"cwd", core::lossy_utf8(cwd.string())}, {"includeLayers", true}};
  auto account = co_await codex_request(session, "config/read", std::move(params), kCodexRequestLimit);
  if (!account) co_return fail("读取 Codex 配置失败: " + account.error());
  co_return std::move(*account);
}

}  // namespace orvane::agent::codex
