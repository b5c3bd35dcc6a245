#pragma once
// Where sign-ins and other programs' settings are kept as plain files: the
// application's own Codex sign-in (the folder "codex" of the configuration
// folder, managed mode's OAuth tokens), the well-known credential files of
// other programs in the user's home, and the home's private places, where
// any program may keep a token under a name no list knows. The agent's tools
// never read them unattended and the shell's sandbox leaves them out or empty. Any
// thread may call.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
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

// The places where programs keep their settings, caches and sign-ins.
struct HomePrivatePlaces {
  // Each hidden entry of the home (from one read of its entries) as written;
  // where one links to (a folder or a file, not a device), and the folder of
  // a linked file when the home's owner owns it (a dotfiles folder, whose
  // other files the linked ones source or include); where ~/.local/share
  // and ~/.local/state lead; and the absolute $XDG_CONFIG_HOME,
  // $XDG_DATA_HOME, $XDG_STATE_HOME and $CODEX_HOME. Never the home itself
  // or a folder that holds it. A folder counts with everything below it.
  std::vector<std::filesystem::path> closed;
  // Inside those, what a shell run needs and that holds no sign-in: the
  // programs the user installed for the account and their libraries
  // (~/.local/bin, ~/.local/lib).
  std::vector<std::filesystem::path> reopened;
};
HomePrivatePlaces home_private_places(const std::filesystem::path& home);

// Folders whose files one program fills and manages by itself, holding
// neither the user's settings nor sign-ins: the package stores whose files
// projects share as hard links (pnpm's store, uv's cache), npm's cache, the
// editors' extensions and the Trash; also where $XDG_DATA_HOME and
// $XDG_CACHE_HOME, when absolute, move them. As written; they need not exist.
std::vector<std::filesystem::path> program_data_stores(const std::filesystem::path& home);

// Where the links inside `places` lead (for a linked file, its folder as
// well): a dotfiles folder behind ~/.config/git or ~/.config/autostart.
// The walk goes breadth first and reads each folder's entries once, with
// the kinds the folder records (no look at each entry); the places' own
// links are followed, those inside them only recorded. It does not enter
// what programs make again and hold no settings in (the cache home,
// ~/.cache or $XDG_CACHE_HOME, and every folder tagged with CACHEDIR.TAG),
// nor the folders below `stores`, whose own entries it reads (the
// toolchains their managers installed, which keep their settings at their
// top: ~/.cargo/config.toml). Never the home itself or a folder that holds it.
std::vector<std::filesystem::path> link_targets_in(const std::vector<std::filesystem::path>& places,
                                                   const std::filesystem::path& home,
                                                   const std::vector<std::filesystem::path>& stores = {});

// A file by its device and inode: what every name of it shares.
using FileIdentity = std::pair<dev_t, ino_t>;
// The identity of the regular file at `path` when other names share it (a
// hard link), following a link in its place; none otherwise.
std::optional<FileIdentity> shared_file_identity(const std::filesystem::path& path);
// A regular file in `places` (or one of them) is the file `identity` names:
// a hard link of it. Looks only at the regular files, however many, and not
// below the folders `passed_over` (program_data_stores: a project's hard
// link into a package store is the package's file).
bool names_file_in(const std::vector<std::filesystem::path>& places, FileIdentity identity,
                   const std::vector<std::filesystem::path>& passed_over = {});

// The text holds a private key in one of its common forms: a PEM block
// ("-----BEGIN OPENSSH PRIVATE KEY-----", "-----BEGIN PGP PRIVATE KEY
// BLOCK-----", ..., or its end line alone) also in base64, an OpenSSH key's
// body without its marker lines, a PuTTY key file ("PuTTY-User-Key-File-"),
// an age secret key ("AGE-SECRET-KEY-1..."), a JSON Web Key with its "d", a
// WireGuard "PrivateKey = ..." line or a kubeconfig's "client-key-data":
// whoever reads it can sign in as its owner, wherever the file lies.
bool holds_private_key_block(std::string_view text);
// A project's environment file: ".env" or ".env.<anything>".
bool is_env_file_name(std::string_view file_name);

}  // namespace orvane::core
