#pragma once
// What every text, URL and JSON value passes before it enters a run trace:
// credentials, inline binary data, absolute file paths and the bodies of
// knowledge notes are taken out, a secret's value masked (outgoing_text);
// everything else keeps its text, keys and order. Pure functions; any thread
// may call.
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace orvane::agent {

inline constexpr std::string_view kRedactedMarker = "***REDACTED***";
inline constexpr std::string_view kAbsolutePathMarker = "[absolute path omitted]";

std::string redact_trace_text(std::string_view text);
// Query values of sensitive keys are replaced whole; the rest goes through the text rules.
std::string redact_trace_url(std::string_view url);
// A new value; the input is left as it was.
json::Value redact_trace_value(const json::Value& value);
bool is_sensitive_trace_key(std::string_view key);
// "[knowledge FAQ loaded: N attachment(s); location=L]" for a knowledge-note
// payload (a JSON object with "markdown" and "attachments"); none otherwise.
std::optional<std::string> summarize_knowledge_note_for_trace(std::string_view text);

// A drive, UNC, verbatim or device path of Windows, or a POSIX path ("/...").
bool is_absolute_trace_path(std::string_view text);

}  // namespace orvane::agent
