/*
 * Serialises the dictionary entries as pretty JSON and swaps the result in for dictionary.json in
 * the application's configuration directory; failure to find that directory or to write the file
 * comes back as an error.
 */
#include "memory/storage/user_dictionary_file.h"

#include "config/dictionary/dictionary_entry_json.h"
#include "core/atomic_file.h"
#include "core/config_dir.h"
#include "log/log.h"

namespace orvane::memory {

Result<void> write_user_dictionary_file(const std::vector<config::DictionaryEntry>& entries) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  const std::filesystem::path path = *config_dir / "dictionary.json";
  if (auto written = core::stage_and_replace(path, json::write_pretty(entries)); !written)
    return fail("Failed to write dictionary file: " + written.error().system_text);
  log::debug("orvane_desktop_lib::memory::storage", "Dictionary saved to: \"{}\"", path.string());
  return {};
}

}  // namespace orvane::memory
