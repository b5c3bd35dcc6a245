/*
 * Writes a memory document as compact JSON. document_json_text starts the writer, which follows
 * the field tuples below, enters MemoryDocumentMeta through `meta` and reaches the time codec for
 * its two timestamps. Both trait specializations stand before the explicit instantiations that use
 * them.
 */
#include "memory/storage/memory_document_json.h"

#include <tuple>
#include <utility>

#include "core/time_format.h"
#include "json/record.h"

namespace orvane::json {

memory::UtcTime Codec<memory::UtcTime>::read(Source& source) {
  source.fail("memory document times are never read");
  // Reaching this is undefined behaviour, so `fail` must not return.
  std::unreachable();
}

void Codec<memory::UtcTime>::write(Sink& sink, const memory::UtcTime& value) {
  sink.string(core::format_rfc3339(value, core::SecondsFormat::auto_digits, /*use_z=*/true));
}

template <>
struct RecordTraits<memory::MemoryDocumentMeta> {
  using R = memory::MemoryDocumentMeta;
  static constexpr std::string_view name = "MemoryDocumentMeta";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("title", &R::title),
      field("type", &R::type),
      field("created_at", &R::created_at),
      field("updated_at", &R::updated_at),
      field("description", &R::description, omit_when_absent),
  };
};

template <>
struct RecordTraits<memory::MemoryDocument> {
  using R = memory::MemoryDocument;
  static constexpr std::string_view name = "MemoryDocument";
  static constexpr auto fields = std::tuple{
      field("meta", &R::meta),
      field("content", &R::content),
      field("revision", &R::revision),
  };
};

// These pair with the header's extern template declarations: files that include it link against
// these definitions instead of instantiating their own.
template struct RecordCodec<memory::MemoryDocumentMeta>;
template struct RecordCodec<memory::MemoryDocument>;

}  // namespace orvane::json

namespace orvane::memory {

std::string document_json_text(const MemoryDocument& document) { return json::write_compact(document); }

}  // namespace orvane::memory
