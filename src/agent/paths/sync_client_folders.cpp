/*
 * Collects the folders that sync clients keep in step by reading each client's configuration and
 * handing its text to a parser for that format. sync_client_folders drives it: add_from reads a
 * file, passes the text to the parser and appends what comes back. The parsers work on text alone
 * and return an empty list when they recognise nothing, so an absent or unreadable file simply
 * adds no folders. Default folders are added where a client's directory exists, by rules that
 * differ per client. The result may hold duplicates and folders that do not exist.
 */
#include "agent/paths/sync_client_folders.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "core/read_file.h"
#include "json/read_write.h"

namespace orvane::agent {

namespace sync_configs {

namespace fs = std::filesystem;

fs::path expand_home(std::string_view value, const fs::path& home) {
  if (value == "~") return home;
  // Both characters are cut: "~/Sync" leaves "Sync". A remaining "/Sync" would be absolute, and
  // appending that would replace `home`. Forms such as "~user/x" stay as written.
  if (value.starts_with("~/")) return home / std::string(value.substr(2));
  return fs::path(std::string(value));
}

// A carriage return is dropped at the end only, which covers files with CRLF line ends.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Calls `f` with each line trimmed, blank ones included. The views point into `text`, so `f` must
// copy whatever it keeps.
template <class F>
void each_line(std::string_view text, F f) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    f(trimmed(text.substr(0, end)));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

// Works in one pass and never rescans its output: "&amp;lt;" becomes "&lt;", not "<".
std::string xml_unescaped(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (text.substr(i).starts_with(entity)) {
        out += c;
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

fs::path state_home(const fs::path& home) {
  const char* value = std::getenv("XDG_STATE_HOME");
  return value != nullptr && *value == '/' ? fs::path(value) : home / ".local/state";
}

bool present(const fs::path& path) {
  // The error_code overload makes a failed lookup, such as a denied directory, read as absent
  // instead of throwing.
  std::error_code error;
  return fs::exists(path, error);
}

void add_from(const fs::path& file, std::vector<fs::path>& into,
              const std::function<std::vector<fs::path>(std::string_view)>& read) {
  auto text = core::read_file_bytes(file);
  if (!text) return;
  // `read` gets a view of `text`, which lives only until this function returns; the paths it gives
  // back own their strings.
  for (fs::path& folder : read(*text)) into.push_back(std::move(folder));
}

}  // namespace sync_configs

std::filesystem::path config_home_of(const std::filesystem::path& home) {
  const char* value = std::getenv("XDG_CONFIG_HOME");
  return value != nullptr && *value == '/' ? std::filesystem::path(value) : home / ".config";
}

std::vector<std::filesystem::path> dropbox_folders(std::string_view info_json) {
  std::vector<std::filesystem::path> folders;
  auto parsed = json::parse(info_json);
  if (!parsed || !parsed->is_object()) return folders;
  // Each top-level member is one account, so {"personal": {"path": "/home/u/Dropbox"}} yields one
  // folder. Members that are not objects are passed over.
  for (const auto& [account, entry] : parsed->items()) {
    if (!entry.is_object()) continue;
    if (const std::string* path = json::find_string(entry, "path"); path && !path->empty()) folders.emplace_back(*path);
  }
  return folders;
}

std::vector<std::filesystem::path> owncloud_folders(std::string_view cfg) {
  std::vector<std::filesystem::path> folders;
  sync_configs::each_line(cfg, [&](std::string_view line) {
    // Splits at the first "=", so a path that itself contains one stays whole.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = sync_configs::trimmed(line.substr(0, equals));
    const std::string_view value = sync_configs::trimmed(line.substr(equals + 1));
    // Keys carry a group prefix, as in "0\Folders\1\localPath". Requiring the separator keeps out
    // longer names that merely end in "localPath".
    if ((key.ends_with("\\localPath") || key.ends_with("/localPath")) && !value.empty()) folders.emplace_back(std::string(value));
  });
  return folders;
}

std::vector<std::filesystem::path> syncthing_folders(std::string_view xml, const std::filesystem::path& home) {
  std::vector<std::filesystem::path> folders;
  std::size_t at = 0;
  while ((at = xml.find("<folder", at)) != std::string_view::npos) {
    const std::size_t close = xml.find('>', at);
    if (close == std::string_view::npos) break;
    const std::string_view tag = xml.substr(at, close - at);
    // Moving on before the checks below means every `continue` still makes progress.
    at = close;
    // "<folder" is seven characters, so tag[7] is the one after the name: "s" for "<folders>",
    // white space for an element with attributes.
    if (tag.size() > 7 && tag[7] != ' ' && tag[7] != '\t' && tag[7] != '\n') continue;  // <folders> and kin
    // The leading space stops an attribute whose name merely ends in "path" from matching. The
    // searched text is seven characters long, hence the offset to the value.
    const std::size_t path = tag.find(" path=\"");
    if (path == std::string_view::npos) continue;
    const std::size_t start = path + 7;
    const std::size_t end = tag.find('"', start);
    if (end == std::string_view::npos || end == start) continue;
    folders.push_back(sync_configs::expand_home(sync_configs::xml_unescaped(tag.substr(start, end - start)), home));
  }
  return folders;
}

std::vector<std::filesystem::path> resilio_folders(std::string_view text, const std::filesystem::path& home) {
  std::vector<std::filesystem::path> folders;
  // Tells the two formats apart by trying JSON first. A JSON object is final even when it names no
  // folder; anything else is scanned as bencoded data.
  if (auto parsed = json::parse(text); parsed && parsed->is_object()) {
    if (const std::string* root = json::find_string(*parsed, "directory_root"); root && !root->empty()) {
      folders.push_back(sync_configs::expand_home(*root, home));
    }
    if (const json::Value* shared = json::find_member(*parsed, "shared_folders"); shared && shared->is_array()) {
      for (const json::Value& folder : *shared) {
        if (!folder.is_object()) continue;
        if (const std::string* dir = json::find_string(folder, "dir"); dir && !dir->empty()) {
          folders.push_back(sync_configs::expand_home(*dir, home));
        }
      }
    }
    return folders;
  }
  // The storage's sync.dat is bencoded: each folder's "4:path" then its length, ":" and the path.
  constexpr std::string_view kKey = "4:path";
  std::size_t at = 0;
  while ((at = text.find(kKey, at)) != std::string_view::npos) {
    at += kKey.size();
    std::size_t length = 0;
    std::size_t digits = at;
    // At most six digits are read, so the length stays below 1000000 and the bounds sum below
    // cannot overflow.
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits - at < 6) {
      length = length * 10 + static_cast<std::size_t>(text[digits] - '0');
      ++digits;
    }
    // For "4:path12:/home/u/Sync", `at` is 6, `digits` stops at 8 on the colon, and the 12 bytes
    // from 9 are the path. On a mismatch the search resumes just after the key.
    if (digits == at || digits >= text.size() || text[digits] != ':' || digits + 1 + length > text.size()) continue;
    const std::string_view path = text.substr(digits + 1, length);
    if (path.starts_with("/")) folders.emplace_back(std::string(path));
    // Steps over the whole value, so "4:path" occurring inside a folder's name is not taken for a
    // key.
    at = digits + 1 + length;
  }
  return folders;
}

std::vector<std::filesystem::path> setting_folders(std::string_view text, std::string_view key,
                                                   const std::filesystem::path& home) {
  std::vector<std::filesystem::path> folders;
  sync_configs::each_line(text, [&](std::string_view line) {
    if (line.starts_with("#")) return;
    const std::size_t equals = line.find('=');
    // The trimmed key must match entirely: "sync_dir" does not pick up a longer key that begins
    // with it.
    if (equals == std::string_view::npos || sync_configs::trimmed(line.substr(0, equals)) != key) return;
    std::string_view value = sync_configs::trimmed(line.substr(equals + 1));
    // Only a matching pair of quotes is removed, and the length test keeps a lone quote from
    // counting as two.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!value.empty()) folders.push_back(sync_configs::expand_home(value, home));
  });
  return folders;
}

std::vector<std::filesystem::path> sync_client_folders(const std::filesystem::path& home) {
  using namespace sync_configs;
  std::vector<fs::path> folders;
  const fs::path config = config_home_of(home);
  add_from(home / ".dropbox/info.json", folders, dropbox_folders);
  add_from(config / "Nextcloud/nextcloud.cfg", folders, owncloud_folders);
  add_from(config / "ownCloud/owncloud.cfg", folders, owncloud_folders);
  // Both places are read, and folders found in either are added.
  for (const fs::path& file : {state_home(home) / "syncthing/config.xml", config / "syncthing/config.xml"})
    add_from(file, folders, [&](std::string_view text) { return syncthing_folders(text, home); });
  add_from(config / "yandex-disk/config.cfg", folders, [&](std::string_view text) { return setting_folders(text, "dir", home); });

  // Taken just before the file is read: an unchanged size afterwards means it named no folder, and
  // only then does the default stand in.
  const std::size_t before_onedrive = folders.size();
  add_from(config / "onedrive/config", folders, [&](std::string_view text) { return setting_folders(text, "sync_dir", home); });
  if (folders.size() == before_onedrive && present(config / "onedrive")) folders.push_back(home / "OneDrive");

  const fs::path resilio = config / "resilio-sync";
  if (present(resilio)) {
    // Unlike OneDrive's, this default is added whether or not the files below name other folders.
    folders.push_back(home / "Resilio Sync");
    add_from(resilio / "config.json", folders, [&](std::string_view text) { return resilio_folders(text, home); });
    add_from(resilio / "sync.dat", folders, [&](std::string_view text) { return resilio_folders(text, home); });
  }
  // Insync keeps its accounts in databases of its own; a set-up client syncs below its base folder.
  if (present(config / "Insync") || present(home / ".local/share/Insync")) folders.push_back(home / "Insync");
  return folders;
}

}  // namespace orvane::agent
