#include "total_recall/app_catalog.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "core/text.h"
#include "total_recall/app_catalog_json.h"

namespace orvane::total_recall {

namespace app_catalog_rules {

using Text = std::optional<std::string>;

Text trimmed_text(const Text& text) {
  if (!text) return std::nullopt;
  std::string value = core::trimmed(*text);
  if (value.empty()) return std::nullopt;
  return value;
}

// Lower is better; sources this table does not know rank last.
int source_rank(const Text& source) {
  if (source == "start_menu_shortcut") return 0;
  if (source == "start_apps") return 1;
  if (source == "uninstall_registry") return 2;
  return 3;
}

// The part after the last '/' or '\\'; none when it is blank or no valid UTF-8.
Text file_name_of(const Text& path) {
  if (!path) return std::nullopt;
  const std::size_t separator = path->find_last_of("/\\");
  Text name = trimmed_text(separator == std::string::npos ? *path : path->substr(separator + 1));
  if (name && !core::checked_utf8(*name)) return std::nullopt;
  return name;
}

// The entry a raw record gives, before merging; none when it is left out.
std::optional<AppCatalogEntry> entry_of(const WindowsAppCatalogItem& item) {
  AppCatalogEntry entry;
  entry.label = core::trimmed(item.label);
  if (entry.label.empty()) return std::nullopt;
  entry.executable_path = trimmed_text(item.executable_path);
  entry.app_user_model_id = trimmed_text(item.app_user_model_id);
  entry.package_family_name = trimmed_text(item.package_family_name);
  entry.shortcut_path = trimmed_text(item.shortcut_path);
  entry.source = trimmed_text(item.source);
  entry.launch_kind = trimmed_text(item.launch_kind);
  // An uninstall entry without a known program cannot be told apart from its installer.
  if (entry.source == "uninstall_registry" && entry.launch_kind == "metadata_only") return std::nullopt;
  const std::string& identity = entry.executable_path       ? *entry.executable_path
                                : entry.app_user_model_id   ? *entry.app_user_model_id
                                : entry.package_family_name ? *entry.package_family_name
                                : entry.shortcut_path       ? *entry.shortcut_path
                                                            : entry.label;
  entry.id = catalog_item_id(identity);
  if (entry.id.empty()) return std::nullopt;
  entry.app_name = trimmed_text(item.app_name).value_or(entry.label);
  entry.executable_basename = trimmed_text(item.executable_basename);
  if (!entry.executable_basename) entry.executable_basename = file_name_of(entry.executable_path);
  if (!item.platform.empty()) entry.platform = item.platform;
  entry.icon_source = trimmed_text(item.icon_source);
  entry.package_full_name = trimmed_text(item.package_full_name);
  entry.install_location = trimmed_text(item.install_location);
  return entry;
}

// True when the new entry describes the application better than the kept one.
bool new_entry_wins(const AppCatalogEntry& added, const AppCatalogEntry& kept) {
  if (added.executable_path.has_value() != kept.executable_path.has_value()) return added.executable_path.has_value();
  if (const int a = source_rank(added.source), k = source_rank(kept.source); a != k) return a < k;
  if (added.icon_source.has_value() != kept.icon_source.has_value()) return added.icon_source.has_value();
  return added.app_user_model_id && !kept.app_user_model_id;
}

// The winner keeps its identity and origin and takes what it lacks.
void merge_missing_catalog_fields(AppCatalogEntry& winner, const AppCatalogEntry& loser) {
  constexpr std::array fields{&AppCatalogEntry::app_name,         &AppCatalogEntry::executable_basename,
                              &AppCatalogEntry::executable_path,  &AppCatalogEntry::icon_source,
                              &AppCatalogEntry::shortcut_path,    &AppCatalogEntry::app_user_model_id,
                              &AppCatalogEntry::package_family_name, &AppCatalogEntry::package_full_name,
                              &AppCatalogEntry::install_location};
  for (auto field : fields) {
    if (!(winner.*field)) winner.*field = loser.*field;
  }
  if (!winner.icon_sources) winner.icon_sources = loser.icon_sources;
}

// Trimmed, without blanks and repeats, in the order given.
std::vector<std::string> collect_icon_sources(std::initializer_list<const Text*> candidates) {
  std::vector<std::string> kept;
  for (const Text* candidate : candidates) {
    Text value = trimmed_text(*candidate);
    if (value && std::find(kept.begin(), kept.end(), *value) == kept.end()) kept.push_back(std::move(*value));
  }
  return kept;
}

// A Windows entry's icon is best taken from its Shell item; elsewhere from its bundle.
void fill_app_icon_sources(AppCatalogEntry& entry) {
  if (entry.icon_sources) return;
  std::vector<std::string> sources;
  if (entry.platform == "windows") {
    Text shell_name;
    if (entry.app_user_model_id) shell_name = "shell:AppsFolder\\" + core::trimmed(*entry.app_user_model_id);
    sources = collect_icon_sources({&shell_name, &entry.shortcut_path, &entry.icon_source, &entry.executable_path});
  } else {
    sources = collect_icon_sources({&entry.bundle_path, &entry.icon_source, &entry.executable_path, &entry.shortcut_path});
  }
  if (!sources.empty()) entry.icon_sources = std::move(sources);
}

}  // namespace app_catalog_rules

std::string catalog_item_id(std::string_view identity) {
  std::string id;
  for (const char32_t c : core::decode_chars(identity)) {
    if (c >= 'A' && c <= 'Z') id += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_') id += static_cast<char>(c);
    else id += '-';
  }
  const std::size_t first = id.find_first_not_of('-');
  if (first == std::string::npos) return {};
  return id.substr(first, id.find_last_not_of('-') - first + 1);
}

Result<std::vector<WindowsAppCatalogItem>> read_windows_app_catalog_output(std::string_view output) {
  const std::string text = core::trimmed(core::lossy_utf8(output));
  std::vector<WindowsAppCatalogItem> items;
  if (text.empty()) return items;
  // Each record is read from its own text, so that a key it repeats (which a
  // parsed tree no longer shows) leaves out that record only.
  std::vector<std::string_view> records;
  auto split = [&](json::Source& source) {
    const json::Kind kind = source.peek();
    if (kind == json::Kind::object) records.push_back(text);
    if (kind != json::Kind::array) {
      source.skip_value();
      return;
    }
    source.begin_array();
    while (source.next_element()) {
      source.peek();
      const std::size_t start = source.text_offset().value_or(0);
      source.skip_value();
      records.push_back(std::string_view(text).substr(start, source.text_offset().value_or(start) - start));
    }
  };
  if (auto read = json::read_text_with(text, split); !read) return fail("Failed to parse installed apps: " + read.error());
  for (std::string_view record : records) {
    auto item = json::read_text<WindowsAppCatalogItem>(record);
    if (!item) continue;
    item->platform = "windows";
    items.push_back(std::move(*item));
  }
  return items;
}

std::vector<AppCatalogEntry> build_app_catalog(const std::vector<WindowsAppCatalogItem>& items) {
  using namespace app_catalog_rules;
  std::vector<AppCatalogEntry> entries;
  std::unordered_set<std::string> seen_ids;
  std::unordered_map<std::string, std::size_t> position_of_label;
  for (const WindowsAppCatalogItem& item : items) {
    std::optional<AppCatalogEntry> entry = entry_of(item);
    // The first record with an id wins; nothing of a later one is kept.
    if (!entry || !seen_ids.insert(entry->id).second) continue;
    auto [known, added] = position_of_label.try_emplace(core::unicode_lower(entry->label), entries.size());
    if (added) {
      entries.push_back(std::move(*entry));
      continue;
    }
    AppCatalogEntry& kept = entries[known->second];
    if (new_entry_wins(*entry, kept)) std::swap(kept, *entry);
    merge_missing_catalog_fields(kept, *entry);
  }
  for (AppCatalogEntry& entry : entries) fill_app_icon_sources(entry);
  std::vector<std::pair<std::string, AppCatalogEntry>> keyed;
  keyed.reserve(entries.size());
  for (AppCatalogEntry& entry : entries) keyed.emplace_back(core::unicode_lower(entry.label), std::move(entry));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  entries.clear();
  for (auto& [key, entry] : keyed) entries.push_back(std::move(entry));
  return entries;
}

}  // namespace orvane::total_recall
