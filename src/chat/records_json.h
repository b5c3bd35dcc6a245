#pragma once
// JSON forms of the chat records, compiled once in records_json.cpp. The text
// writers keep the declared key order ("type" first in tagged blocks); the
// Value writer gives sorted keys, which is what the session file holds.
#include <string_view>

#include "chat/records.h"
#include "json/read_write.h"
#include "json/record_codec.h"
#include "json/record_table.h"

namespace orvane::json {

template <>
struct EnumTraits<chat::ChatRole> {
  static constexpr std::pair<chat::ChatRole, std::string_view> variants[] = {{chat::ChatRole::user, "user"},
                                                                             {chat::ChatRole::assistant, "assistant"}};
};

template <>
struct TaggedTraits<chat::ImageSource> {
  static constexpr std::string_view name = "ImageSource";
  static constexpr std::string_view tags[] = {"base64", "path"};
};

template <>
struct TaggedTraits<chat::ContentBlock> {
  static constexpr std::string_view name = "ContentBlock";
  static constexpr std::string_view tags[] = {"text", "reasoning", "image", "tool_use", "tool_result"};
};

#define ORVANE_CHAT_RECORD_CODEC(T)                \
  template <>                                      \
  struct Codec<chat::T> : RecordCodec<chat::T> {}; \
  extern template struct RecordCodec<chat::T>;
ORVANE_CHAT_RECORD_CODEC(Base64ImageSource)
ORVANE_CHAT_RECORD_CODEC(PathImageSource)
ORVANE_CHAT_RECORD_CODEC(TextBlock)
ORVANE_CHAT_RECORD_CODEC(ReasoningBlock)
ORVANE_CHAT_RECORD_CODEC(ImageBlock)
ORVANE_CHAT_RECORD_CODEC(ToolUseBlock)
ORVANE_CHAT_RECORD_CODEC(ToolResultBlock)
ORVANE_CHAT_RECORD_CODEC(TokenUsage)
ORVANE_CHAT_RECORD_CODEC(ChatMessage)
ORVANE_CHAT_RECORD_CODEC(ChatContextCheckpoint)
ORVANE_CHAT_RECORD_CODEC(ChatSession)
ORVANE_CHAT_RECORD_CODEC(Attachment)
#undef ORVANE_CHAT_RECORD_CODEC

template <>
struct Codec<chat::ImageSource> : TaggedCodec<chat::ImageSource> {};
extern template struct TaggedCodec<chat::ImageSource>;
template <>
struct Codec<chat::ContentBlock> : TaggedCodec<chat::ContentBlock> {};
extern template struct TaggedCodec<chat::ContentBlock>;

}  // namespace orvane::json
