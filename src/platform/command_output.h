#pragma once
// A command's answer as the page gets it: a JSON value; JSON text written
// already (the history's records), passed on as it is; or raw bytes (a
// recording, a screenshot), which the page gets as a JSON array of numbers 0
// to 255 without that array ever being built as a value.
#include <string>

#include "core/result.h"
#include "json/value.h"

namespace orvane::platform {

class CommandOutput {
 public:
  // Most commands answer a value.
  CommandOutput(json::Value value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)

  // `text` must be one complete JSON value.
  static CommandOutput json_text(std::string text) { return {Form::json_text, std::move(text)}; }
  static CommandOutput bytes(std::string bytes) { return {Form::bytes, std::move(bytes)}; }

  // The JSON text for the page; invalid UTF-8 in a value's strings is replaced.
  std::string to_json_text() const&;
  // The same, moving JSON text out instead of copying it.
  std::string to_json_text() &&;
  // Bytes take about 3.6 times their size as text, written in one pass: a
  // recording's is too long a write for a runtime worker.
  bool holds_bytes() const { return form_ == Form::bytes; }
  // The same answer as a value, for hosts and tests that look inside it.
  json::Value to_value() const;

 private:
  enum class Form { value, json_text, bytes };
  CommandOutput(Form form, std::string text) : form_(form), text_(std::move(text)) {}

  Form form_ = Form::value;
  json::Value value_;
  std::string text_;  // the JSON text or the bytes
};

// A command's answer as a value (text parsed, bytes as the array), for hosts
// and tests that look inside it; the failure's message stays as it is.
Result<json::Value> answer_value(const Result<CommandOutput>& answer);

// Bytes as the JSON array of their values ("[82,73,70,70]"), written in one pass.
std::string bytes_as_json_array(std::string_view bytes);

}  // namespace orvane::platform
