/*
 * Performs a three-way merge over the JSON forms of three configurations, then reads the result
 * back into an AppConfig, which is where a merge can still fail.
 */
#include "config/store/config_page_merge.h"

#include "config/app_config_reader.h"
#include "config/config_writer.h"

namespace orvane::config {

namespace {

// With read {a:1,b:1}, sent {a:2,b:1} and live {a:1,b:3}, the result is {a:2,b:3}: a is the page's
// edit, b the newer live value.
json::Value merge_edits(const json::Value& read, const json::Value& sent, const json::Value& live) {
  if (!read.is_object() || !sent.is_object() || !live.is_object()) return read == sent ? live : sent;
  json::Value merged = live;
  for (const auto& [key, read_value] : read.items()) {
    if (!sent.contains(key)) merged.erase(key);
  }
  for (const auto& [key, sent_value] : sent.items()) {
    const auto read_value = read.find(key);
    if (read_value != read.end() && *read_value == sent_value) continue;  // untouched by the page
    const auto live_value = live.find(key);
    if (read_value != read.end() && live_value != live.end()) {
      merged[key] = merge_edits(*read_value, sent_value, *live_value);
    } else {
      // Without the key in both read and live there is no common ground to merge, so the page's
      // value is taken whole.
      merged[key] = sent_value;
    }
  }
  return merged;
}

}  // namespace

Result<AppConfig> apply_page_edits(const AppConfig& read_by_page, const AppConfig& sent_by_page, const AppConfig& live) {
  return read_app_config_owned_value(merge_edits(serialize_app_config_value(read_by_page),
                                                 serialize_app_config_value(sent_by_page),
                                                 serialize_app_config_value(live)));
}

}  // namespace orvane::config
