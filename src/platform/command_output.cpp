/*
 * Converts a command's answer between its three forms and what the reader wants, JSON text or a
 * JSON value. The form tag decides which member holds the answer: value_ for a value, text_ for
 * both JSON text and raw bytes. Bytes become text through a table built at compile time, which
 * spares a number conversion per byte.
 */
#include "platform/command_output.h"

#include <array>
#include <cstring>

namespace orvane::platform {

namespace {

// "0," to "255," for each byte value, with their lengths.
struct ByteTexts {
  std::array<std::array<char, 4>, 256> text{};
  std::array<unsigned char, 256> length{};
};

constexpr ByteTexts make_byte_texts() {
  ByteTexts texts;
  for (int value = 0; value < 256; ++value) {
    auto& text = texts.text[static_cast<std::size_t>(value)];
    unsigned char n = 0;
    // Leading zeros are left out: 7 gives "7," with length 2, and 205 gives "205," with length 4.
    if (value >= 100) text[n++] = static_cast<char>('0' + value / 100);
    if (value >= 10) text[n++] = static_cast<char>('0' + value / 10 % 10);
    text[n++] = static_cast<char>('0' + value % 10);
    text[n++] = ',';
    texts.length[static_cast<std::size_t>(value)] = n;
  }
  return texts;
}

constexpr ByteTexts kByteTexts = make_byte_texts();

}  // namespace

std::string bytes_as_json_array(std::string_view bytes) {
  // Starts with the two brackets. For the bytes 7 and 205 the size is 2 + 2 + 4 = 8; the last
  // comma is then overwritten by the bracket, leaving the seven characters "[7,205]".
  std::size_t size = 2;
  for (unsigned char byte : bytes) size += kByteTexts.length[byte];
  std::string out;
  // Two spare bytes: each value is copied as four.
  out.resize_and_overwrite(size + 2, [&](char* data, std::size_t) {
    char* at = data;
    *at++ = '[';
    for (unsigned char byte : bytes) {
      std::memcpy(at, kByteTexts.text[byte].data(), 4);
      at += kByteTexts.length[byte];
    }
    // Without bytes there is no comma, and stepping back would overwrite the opening bracket.
    if (!bytes.empty()) --at;  // the last comma
    *at++ = ']';
    return static_cast<std::size_t>(at - data);
  });
  return out;
}

std::string CommandOutput::to_json_text() && {
  if (form_ == Form::json_text) return std::move(text_);
  // Inside this overload *this is still an lvalue, so the call picks the const& version and does
  // not recurse.
  return to_json_text();
}

std::string CommandOutput::to_json_text() const& {
  switch (form_) {
    case Form::value:
      return value_.dump(-1, ' ', false, json::Value::error_handler_t::replace);
    case Form::json_text:
      return text_;
    case Form::bytes:
      return bytes_as_json_array(text_);
  }
  return "null";
}

json::Value CommandOutput::to_value() const {
  switch (form_) {
    case Form::value:
      return value_;
    case Form::json_text:
      // Relies on the rule that json_text was given one complete JSON value.
      return json::Value::parse(text_);
    case Form::bytes: {
      json::Value array = json::Value::array();
      for (unsigned char byte : text_) array.push_back(byte);
      return array;
    }
  }
  return nullptr;
}

Result<json::Value> answer_value(const Result<CommandOutput>& answer) {
  if (!answer) return fail(answer.error());
  return answer->to_value();
}

}  // namespace orvane::platform
