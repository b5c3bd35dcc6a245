#pragma once
// Decoding a byte stream that arrives in pieces as one UTF-8 text: a
// character split across two pieces waits for its remaining bytes, and only
// ill-formed sequences become U+FFFD.
#include <string>
#include <string_view>

namespace orvane::core {

class Utf8StreamDecoder {
 public:
  // The text of `bytes` after what was held back from the last piece,
  // without the bytes of a character that is still incomplete at the end.
  std::string decode(std::string_view bytes);
  // What is still held back, as text (an incomplete character becomes U+FFFD).
  std::string finish();

 private:
  std::string pending_;
};

}  // namespace orvane::core
