#include "config/dictionary/user_dictionary.h"

#include "config/dictionary/dictionary_entry_json.h"
#include "core/config_dir.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"

namespace orvane::config {

Result<std::vector<DictionaryEntry>> load_user_dictionary() {
  auto dir = core::app_config_dir();
  if (!dir) return fail(dir.error());
  const std::filesystem::path path = *dir / "dictionary.json";
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return std::vector<DictionaryEntry>{};

  auto bytes = core::read_file_bytes(path);
  if (!bytes) return fail("Failed to read dictionary file: " + core::system_error_text(bytes.error()));
  auto text = core::checked_utf8(*bytes);
  if (!text) return fail("Failed to read dictionary file: " + text.error());
  if (core::trim_white_space(*text).empty()) return std::vector<DictionaryEntry>{};

  auto entries = json::read_text<std::vector<DictionaryEntry>>(*text);
  if (!entries) return fail("Failed to parse dictionary file: " + entries.error());
  return std::move(*entries);
}

}  // namespace orvane::config
