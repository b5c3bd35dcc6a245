#pragma once
// Where sign-ins are kept as plain files: the application's own Codex
// sign-in (the folder "codex" of the configuration folder, managed mode's
// OAuth tokens) and the well-known credential files of other programs in the
// user's home. The agent's tools never read them and the shell's sandbox
// shows them empty. Any thread may call.
#include <filesystem>
#include <vector>

namespace orvane::core {

// The configuration folder's folder of the Codex sign-in ("managed-home" and its auth.json).
inline constexpr const char* kCodexStoreDirName = "codex";

// The credential files and folders of `home`, as written (they need not
// exist): Codex's auth.json, ~/.ssh, ~/.netrc, ~/.git-credentials,
// ~/.pgpass, ~/.aws/credentials, ~/.docker/config.json,
// ~/.config/gh/hosts.yml, ~/.kube/config and the keyring's folder
// ~/.local/share/keyrings; also where $CODEX_HOME, $XDG_CONFIG_HOME and
// $XDG_DATA_HOME, when absolute, move the first and the last two. A folder
// counts with everything below it.
std::vector<std::filesystem::path> home_credential_paths(const std::filesystem::path& home);

}  // namespace orvane::core
