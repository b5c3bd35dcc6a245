/*
 * Holds the JSON field tables of the chat records and the instantiations of their codecs. Each
 * RecordTraits specialization pairs JSON keys with member pointers; RecordCodec works from that
 * table, and TaggedCodec joins the block bodies into the two variants. Optional members carry
 * defaulted and omit_when_absent, so an unset one has no key. The functions at the end create a
 * new session and supply its millisecond times.
 */
#include "chat/records_json.h"

#include <chrono>

#include "core/uuid.h"
#include "json/record.h"

namespace orvane::json {

// The variant bodies are named in read failures as the positional form
// names them ("struct variant ContentBlock::ToolUse with 4 elements").
template <>
struct RecordTraits<chat::Base64ImageSource> {
  using T = chat::Base64ImageSource;
  static constexpr std::string_view name = "ImageSourceBase64";
  static constexpr std::string_view message_name = "variant ImageSource::Base64";
  // The body's own keys; the tag "base64" comes from TaggedTraits in the header and is therefore
  // not a field here.
  static constexpr auto fields = std::tuple{field("media_type", &T::media_type), field("data", &T::data)};
};

template <>
struct RecordTraits<chat::PathImageSource> {
  using T = chat::PathImageSource;
  static constexpr std::string_view name = "ImageSourcePath";
  static constexpr std::string_view message_name = "variant ImageSource::Path";
  // The path is a plain string to the codec: a relative one is not resolved against the
  // configuration folder at this point.
  static constexpr auto fields = std::tuple{field("media_type", &T::media_type), field("path", &T::path)};
};

template <>
struct RecordTraits<chat::TextBlock> {
  using T = chat::TextBlock;
  static constexpr std::string_view name = "ContentBlockText";
  static constexpr std::string_view message_name = "variant ContentBlock::Text";
  static constexpr auto fields = std::tuple{field("text", &T::text)};
};

template <>
struct RecordTraits<chat::ReasoningBlock> {
  using T = chat::ReasoningBlock;
  static constexpr std::string_view name = "ContentBlockReasoning";
  static constexpr std::string_view message_name = "variant ContentBlock::Reasoning";
  // The metadata is free-form JSON that has to survive storage, because it goes back to the
  // provider together with the reasoning text.
  static constexpr auto fields = std::tuple{field("text", &T::text),
                                            field("provider_metadata", &T::provider_metadata, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<chat::ImageBlock> {
  using T = chat::ImageBlock;
  static constexpr std::string_view name = "ContentBlockImage";
  static constexpr std::string_view message_name = "variant ContentBlock::Image";
  // The source is a tagged variant of its own, so an image block nests two tags: "image" outside,
  // "base64" or "path" inside.
  static constexpr auto fields = std::tuple{field("source", &T::source)};
};

template <>
struct RecordTraits<chat::ToolUseBlock> {
  using T = chat::ToolUseBlock;
  static constexpr std::string_view name = "ContentBlockToolUse";
  static constexpr std::string_view message_name = "variant ContentBlock::ToolUse";
  // The input is a raw JSON value, so arguments of any shape pass without a table of their own.
  // The id is what a ToolResultBlock repeats as tool_use_id; changing one key's content without
  // the other separates a call from its answer.
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("name", &T::name), field("input", &T::input),
                 field("provider_metadata", &T::provider_metadata, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<chat::ToolResultBlock> {
  using T = chat::ToolResultBlock;
  static constexpr std::string_view name = "ContentBlockToolResult";
  static constexpr std::string_view message_name = "variant ContentBlock::ToolResult";
  // is_error has three states. Unset leaves the key out, while an explicit false is a value and is
  // written, so the two remain distinct in JSON.
  static constexpr auto fields = std::tuple{field("tool_use_id", &T::tool_use_id), field("content", &T::content),
                                            field("is_error", &T::is_error, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<chat::TokenUsage> {
  using T = chat::TokenUsage;
  // The history has a TokenUsage record of its own; read failures keep the
  // record's own name.
  static constexpr std::string_view name = "ChatTokenUsage";
  static constexpr std::string_view message_name = "TokenUsage";
  // input and output are plain counts and appear even at zero. The optional figures tell unknown
  // from zero: a cache_read of 0 is written, an unset one is left out.
  static constexpr auto fields = std::tuple{field("input", &T::input),
                                            field("output", &T::output),
                                            field("cache_read", &T::cache_read, defaulted, omit_when_absent),
                                            field("cache_write", &T::cache_write, defaulted, omit_when_absent),
                                            field("cost", &T::cost, defaulted, omit_when_absent),
                                            field("credits", &T::credits, defaulted, omit_when_absent),
                                            field("elapsed_ms", &T::elapsed_ms, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<chat::ChatMessage> {
  using T = chat::ChatMessage;
  static constexpr std::string_view name = "ChatMessage";
  // A message may consist of id, role, content and timestamp alone; the other fields are optional.
  // The content blocks go through the ContentBlock codec, and their order in the vector is their
  // order in the conversation.
  static constexpr auto fields = std::tuple{field("id", &T::id),
                                            field("role", &T::role),
                                            field("content", &T::content),
                                            field("provider", &T::provider, defaulted, omit_when_absent),
                                            field("model", &T::model, defaulted, omit_when_absent),
                                            field("timestamp", &T::timestamp),
                                            field("usage", &T::usage, defaulted, omit_when_absent),
                                            field("error", &T::error, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<chat::ChatContextCheckpoint> {
  using T = chat::ChatContextCheckpoint;
  static constexpr std::string_view name = "ChatContextCheckpoint";
  // The replacement history is raw JSON rather than ChatMessage records, so the tables above do
  // not bind its entries. The covered message is named by id, so message ids must come through a
  // save unchanged.
  static constexpr auto fields = std::tuple{field("covered_through_message_id", &T::covered_through_message_id),
                                            field("replacement_history", &T::replacement_history),
                                            field("created_at", &T::created_at),
                                            field("provider", &T::provider, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<chat::ChatSession> {
  using T = chat::ChatSession;
  static constexpr std::string_view name = "ChatSession";
  // extra_keys takes the top-level keys that no field here names, which lets a session keep them
  // through a load and save. A key given a field of its own stops arriving in `extra`.
  static constexpr auto fields = std::tuple{field("session_id", &T::session_id),
                                            field("created_at", &T::created_at),
                                            field("updated_at", &T::updated_at),
                                            field("messages", &T::messages),
                                            field("context_checkpoint", &T::context_checkpoint, defaulted, omit_when_absent),
                                            field("outside_content_read", &T::outside_content_read, defaulted, omit_when_absent),
                                            extra_keys(&T::extra)};
};

template <>
struct RecordTraits<chat::Attachment> {
  using T = chat::Attachment;
  static constexpr std::string_view name = "Attachment";
  // The key is data_base64 here but data in Base64ImageSource, so the JSON of one does not read as
  // the other.
  static constexpr auto fields = std::tuple{field("media_type", &T::media_type), field("data_base64", &T::data_base64)};
};

// These definitions answer the extern template declarations in the header; code using a codec
// without one would fail to link. They stand after the tables because a specialization must be
// declared before the use that would instantiate it. A new record needs its table above, its macro
// line in the header and its line here.
template struct RecordCodec<chat::Base64ImageSource>;
template struct RecordCodec<chat::PathImageSource>;
template struct RecordCodec<chat::TextBlock>;
template struct RecordCodec<chat::ReasoningBlock>;
template struct RecordCodec<chat::ImageBlock>;
template struct RecordCodec<chat::ToolUseBlock>;
template struct RecordCodec<chat::ToolResultBlock>;
template struct RecordCodec<chat::TokenUsage>;
template struct RecordCodec<chat::ChatMessage>;
template struct RecordCodec<chat::ChatContextCheckpoint>;
template struct RecordCodec<chat::ChatSession>;
template struct RecordCodec<chat::Attachment>;
// The variants have no field table: their names and tags are in the header's TaggedTraits, in the
// order of the alternatives.
template struct TaggedCodec<chat::ImageSource>;
template struct TaggedCodec<chat::ContentBlock>;

}  // namespace orvane::json

namespace orvane::chat {

std::int64_t unix_ms(const core::Clock& clock) {
  // The cast drops the fraction of a millisecond: 1.9996 seconds after the epoch gives 1999.
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now_utc().time_since_epoch()).count();
}

ChatSession new_chat_session(const core::Clock& clock) {
  ChatSession session;
  session.session_id = core::uuid_v4();
  session.created_at = unix_ms(clock);
  // Copied rather than read from the clock again, so a new session starts with two equal times.
  session.updated_at = session.created_at;
  return session;
}

}  // namespace orvane::chat
