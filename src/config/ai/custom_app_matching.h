#pragma once
// Whether the application in the foreground is one of the applications the
// user added for Total Recall capture.
#include <span>
#include <string_view>

#include "config/ai/memory_learning.h"

namespace orvane::config {

// The foreground application as the matching sees it; an empty text means unknown.
struct ForegroundApp {
  std::string_view name;
  std::string_view bundle_id;
  std::string_view executable_path;  // full path, '/' or '\' separated
};

// The custom application an `enabled_apps` entry "custom:<id>" selects: the
// first one whose id equals <id> byte for byte. Null for any other entry or
// when no application has that id.
const MemoryLearningCustomApp* custom_app_for_entry(std::string_view enabled_app_entry,
                                                    std::span<const MemoryLearningCustomApp> custom_apps);

// True when any of the application's identifiers matches the foreground
// application. The application's texts are trimmed and lower-cased, the
// foreground's lower-cased; `label` and `app_user_model_id` take no part.
bool custom_app_matches(const MemoryLearningCustomApp& app, const ForegroundApp& foreground);

}  // namespace orvane::config
