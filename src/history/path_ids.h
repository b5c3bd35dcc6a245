#pragma once
// Ids that name a folder or a file: 1 to 128 ASCII letters, digits, "_" or "-",
// so that no id can name a hidden folder or leave its parent.
#include <string_view>

#include "core/result.h"

namespace orvane::history {

bool is_valid_path_id(std::string_view id);
// "Invalid {what} id" when the id breaks the rule.
Result<void> check_path_id(std::string_view id, std::string_view what);

// A UUID in one of its standard text forms: 32 hex digits, hyphenated
// 8-4-4-4-12, hyphenated in braces, or "urn:uuid:" + hyphenated.
bool is_uuid_text(std::string_view id);

}  // namespace orvane::history
