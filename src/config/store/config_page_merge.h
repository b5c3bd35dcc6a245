#pragma once
// A page saves the whole configuration it holds, which may be older than the
// live one: the native side may have changed the microphone or the sign-in
// since the page read it. Only what the page changed since its read goes
// into the live configuration; every other field keeps its current value.
#include "config/app_config.h"
#include "core/result.h"

namespace orvane::config {

// `live` with each member that differs between `read_by_page` and `sent_by_page`
// set to the page's value (or removed, where the page removed it). Objects
// are merged member by member; lists and other values are taken whole.
Result<AppConfig> apply_page_edits(const AppConfig& read_by_page, const AppConfig& sent_by_page, const AppConfig& live);

}  // namespace orvane::config
