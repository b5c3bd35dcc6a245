#pragma once
// The JSON forms of memory documents, compiled once in memory_document_json.cpp:
// MemoryType as its lower-case name; MemoryDocumentMeta {id, title, type,
// created_at, updated_at, description?}; MemoryDocument {meta, content, revision}.
// Times are RFC 3339 in UTC with "Z" and 0, 3, 6 or 9 fraction digits.
#include <string>

#include "json/read_write.h"
#include "json/record.h"
#include "json/record_codec.h"
#include "memory/storage/memory_document.h"

namespace orvane::json {

template <>
struct Codec<memory::UtcTime> {
  static memory::UtcTime read(Source& source);
  static void write(Sink& sink, const memory::UtcTime& value);
  static std::string typescript(TypeScriptDeclarations&) { return "string"; }
};
template <>
struct EnumTraits<memory::MemoryType> {
  static constexpr std::pair<memory::MemoryType, std::string_view> variants[] = {
      {memory::MemoryType::dictionary, "dictionary"}, {memory::MemoryType::style, "style"},
      {memory::MemoryType::user, "user"},             {memory::MemoryType::preference, "preference"},
      {memory::MemoryType::note, "note"}};
};
template <>
struct Codec<memory::MemoryDocumentMeta> : RecordCodec<memory::MemoryDocumentMeta> {};
extern template struct RecordCodec<memory::MemoryDocumentMeta>;
template <>
struct Codec<memory::MemoryDocument> : RecordCodec<memory::MemoryDocument> {};
extern template struct RecordCodec<memory::MemoryDocument>;

}  // namespace orvane::json

namespace orvane::memory {

// A command's answer for a document: compact JSON text, keys in declared order.
std::string document_json_text(const MemoryDocument& document);

}  // namespace orvane::memory
