#include "json/read_write.h"

#include "json/internal/content.h"
#include "json/internal/text_sink.h"
#include "json/internal/text_source.h"
#include "json/internal/tree_sink.h"
#include "json/internal/value_source.h"

namespace orvane::json::detail {

Result<void> read_text(std::string_view text, TextReadFn read, void* out) {
  TextSource source(text);
  try {
    read(source, out);
    source.finish();
  } catch (ReadError& error) {
    // Failures found in buffered values surface where the text reader stands.
    if (!error.positioned) error.message += source.position_suffix();
    return fail(std::move(error.message));
  }
  return {};
}

Result<void> read_tree(const Value& value, ReadFn read, void* out) {
  ValueSource source(value, parsed_rules);
  try {
    read(source, out);
  } catch (ReadError& error) {
    return fail(std::move(error.message));
  }
  return {};
}

std::string write_text(bool pretty, WriteFn write, const void* in, std::atomic<std::size_t>& last_size) {
  TextSink sink(pretty);
  const std::size_t expected = last_size.load(std::memory_order_relaxed);
  sink.reserve(expected + expected / 8);  // room to grow by a record or two
  write(sink, in);
  std::string out = sink.take();
  last_size.store(out.size(), std::memory_order_relaxed);
  // A much shorter text than the last one (a Value type written at many
  // sizes) is not left holding the larger buffer.
  if (out.capacity() > 2 * out.size() + 64) out.shrink_to_fit();
  return out;
}

Value write_tree(WriteFn write, const void* in) {
  TreeSink sink;
  write(sink, in);
  return sink.take();
}

}  // namespace orvane::json::detail
