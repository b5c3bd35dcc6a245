#pragma once
// An episode's summary, addressed by its "recall://summary/<name>[.md]" and
// read from the learning summaries folder only: a name holding "/", "\" or
// ".." names nothing. Blocking file reads.
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace orvane::agent {

// The summary text after any front matter, trimmed (possibly empty); none
// for no URI, another form, an unsafe name or a missing file. A file that
// is there but does not read as UTF-8 fails with "Failed to read summary: ...".
Result<std::optional<std::string>> load_episode_summary(const std::filesystem::path& config_dir,
                                                        const std::optional<std::string>& summary_uri);

}  // namespace orvane::agent
