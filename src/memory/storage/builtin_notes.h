#pragma once
// The two built-in knowledge notes, "关于我" and "常用资料": a missing one is
// created from its template on every start, so the assistant and the
// onboarding's role line always find them. An existing file is never touched.
// Blocks on the file system; any thread may call.
#include <filesystem>
#include <optional>

#include "core/result.h"

namespace orvane::memory {

// The first note file created, nothing when both existed, or the error text.
Result<std::optional<std::filesystem::path>> seed_builtin_knowledge_notes(const std::filesystem::path& config_dir);

}  // namespace orvane::memory
