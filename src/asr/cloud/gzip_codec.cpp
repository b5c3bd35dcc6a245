/*
 * Compresses and decompresses whole buffers with zlib. Each call sets up its own stream and ends
 * it before returning, so calls share no state. Compression runs in one step into a buffer sized
 * beforehand, while decompression loops because the final size is not known.
 */
#include "asr/cloud/gzip_codec.h"

#include <zlib.h>

#include <array>

namespace orvane::asr::cloud {

namespace {

constexpr int kGzipWindowBits = 15 + 16;  // zlib's way of asking for the gzip wrapper
constexpr std::size_t kReadBuffer = 32 * 1024;

Bytef* input_bytes(std::string_view bytes) {
  // zlib's input pointer is not const-qualified but is only read.
  return reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
}

}  // namespace

std::string gzip_bytes(std::string_view bytes) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the settings given to deflateInit2, so it is asked for afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = input_bytes(bytes);
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);  // the bound leaves room for the whole stream
  // The bound is an upper limit, so the unused tail is cut off.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Result<std::string> gunzip_bytes(std::string_view bytes) {
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return fail("zlib could not start");
  stream.next_in = input_bytes(bytes);
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  std::array<char, kReadBuffer> buffer;
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    // avail_out is the room left: 30,000 of 32,768 means 2,768 new bytes.
    out.append(buffer.data(), buffer.size() - stream.avail_out);
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  std::string message = stream.msg ? stream.msg : "";
  inflateEnd(&stream);
  if (status == Z_STREAM_END) return out;
  // The input ran out before the end marker; empty input ends here too.
  if (status == Z_OK || status == Z_BUF_ERROR) return fail("unexpected end of gzip stream");
  return fail(message.empty() ? "invalid gzip data" : message);
}

}  // namespace orvane::asr::cloud
