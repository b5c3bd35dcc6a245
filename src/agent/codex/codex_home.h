#pragma once
// Where a Codex child keeps its sign-in and state, and what it is started
// with. "system" uses the user's own Codex home; "managed" a home the
// application owns (<config>/codex/managed-home). Assistant-chat runs get an
// isolated folder of their own (under <config>/tmp/codex-runs, 0700) holding
// a linked or copied "auth.json" and a copy of "config.toml", removed with its guard.
// The preparations create folders and probe local ports: run them on the
// blocking pool.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ai/ai_settings.h"
#include "core/result.h"

namespace orvane::agent::codex {

enum class CodexHomeMode { system, managed };

// "system" or "managed".
std::string_view codex_home_mode_name(CodexHomeMode mode);
// "managed" (trimmed, any case) is managed; anything else system.
CodexHomeMode normalize_codex_auth_mode(std::optional<std::string_view> mode);
// "codex_oauth" is managed; any other provider system.
CodexHomeMode codex_home_mode_for_provider(std::string_view provider_id);

struct CodexEnvChanges {
  std::vector<std::string> removed;
  std::map<std::string, std::string> set;  // applied after the removals
};

// The local proxy listeners "auto" tries, in order.
inline const std::vector<std::string> kAutoProxyCandidates = {"http://127.0.0.1:7897", "http://127.0.0.1:7890"};

// The proxy variables of a Codex child. "auto" takes the first candidate that
// accepts a connection within 120 ms and whose listening socket belongs to
// our own user; none: the child keeps our environment's proxy variables.
CodexEnvChanges codex_proxy_env(const config::CodexNetworkSettings& settings,
                                const std::vector<std::string>& auto_candidates = kAutoProxyCandidates);

// An isolation folder; dropping it removes the folder with everything in it.
class IsolatedCodexHome {
 public:
  explicit IsolatedCodexHome(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~IsolatedCodexHome();
  IsolatedCodexHome(const IsolatedCodexHome&) = delete;
  IsolatedCodexHome& operator=(const IsolatedCodexHome&) = delete;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

struct CodexChildSpec {
  std::filesystem::path program;  // filled by the caller
  CodexEnvChanges env;
  std::optional<std::filesystem::path> codex_home;
  std::optional<std::filesystem::path> home;
  std::optional<std::filesystem::path> user_profile;
  std::optional<std::filesystem::path> working_dir;  // none: ours
  std::shared_ptr<IsolatedCodexHome> isolation;      // moves into the app-server session
  bool remove_exec_server_variables = false;
};

// The sign-in mode's real home (the runtime check, model test, account
// commands and runs of other profiles).
Result<CodexChildSpec> prepare_codex_child_spec(std::string_view auth_mode,
                                                const std::optional<std::filesystem::path>& config_dir,
                                                const config::CodexNetworkSettings& network);
// A fresh isolation folder with its own home and workspace (assistant-chat
// runs); its home gets the sign-in and a copy of that home's config.toml, so
// the chat reaches the model service the settings page's test reached.
Result<CodexChildSpec> prepare_isolated_codex_child_spec(std::string_view auth_mode,
                                                         const std::optional<std::filesystem::path>& config_dir,
                                                         const config::CodexNetworkSettings& network);

// A fresh empty working folder for one run that needs no home of its own
// (under <config>/tmp/codex-runs, 0700, named `prefix` and six characters),
// removed with its guard: never the configuration folder, whose config.json
// holds every provider's key. Blocking.
Result<std::shared_ptr<IsolatedCodexHome>> make_codex_workspace(const std::filesystem::path& config_dir,
                                                                std::string_view prefix);

// The folder isolation folders are made in, and the clean-up at start-up of
// folders a crash left behind (each holds a copy of a sign-in).
std::filesystem::path codex_runs_dir(const std::filesystem::path& config_dir);
void remove_stale_codex_runs(const std::filesystem::path& config_dir);

}  // namespace orvane::agent::codex
