#pragma once
// The two rules that keep a user's config.json from being overwritten by
// defaults or by a configuration built without reading it: a default file is
// created only while the file is known to be missing and nothing was ever
// loaded, and a save writes only while the file is Loaded.
#include <string_view>

#include "config/app_config.h"
#include "config/store/config_file_write.h"
#include "core/result.h"

namespace orvane::config {

// Creates config.json from `config` without ever replacing an existing file.
Result<FirstRunOutcome> create_default_config_file(const AppConfig& config);

// The guarded save: refuses with a message for the user unless the file is
// Loaded, then writes it and audits the change under `source`. `previous` is
// the configuration before the change, or null.
Result<void> guard_config_overwrite(std::string_view source, const AppConfig* previous, const AppConfig& config);

// The English form of the refusal while the file is invalid; the guard itself
// answers in Chinese.
inline constexpr std::string_view kInvalidConfigOverwriteEnglish =
    "Configuration file is invalid, blocked overwrite of existing settings: {}";

}  // namespace orvane::config
