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

// Once per installation, before seeding, clears the built-in notes' way
// (markers ".built_in_knowledge_migration_v1" and
// ".business_faq_name_migration_v2" in the memory folder record progress):
// the legacy "user.md" and notes already titled "关于我" or "常用资料" are
// archived as "[归档] <title>"; the earlier title "常见问题" becomes "常用资料"
// with its learning history; "常用回复" still holding its old template is
// removed and "Orvane常见问题" archived. Then seeds as above. The first path
// changed, nothing when no file changed, or the error text.
Result<std::optional<std::filesystem::path>> migrate_builtin_knowledge(const std::filesystem::path& config_dir);

}  // namespace orvane::memory
