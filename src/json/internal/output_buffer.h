#pragma once
// Internal: the text writers' output. Appends are a bounds check and a copy;
// the string grows (doubling) without first zero-filling the space it adds.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace orvane::json {

class OutputBuffer {
 public:
  std::size_t size() const { return size_; }
  // Drops everything written after the first `size` bytes.
  void truncate(std::size_t size) { size_ = size; }
  void reserve(std::size_t bytes) {
    if (bytes > text_.size()) grow_to(bytes);
  }
  std::string take() {
    text_.resize(size_);
    size_ = 0;
    return std::move(text_);
  }

  // Space for `bytes` more bytes; commit() what was written into it.
  [[gnu::always_inline]] char* room(std::size_t bytes) {
    if (text_.size() - size_ < bytes) [[unlikely]] grow_to(std::max(2 * text_.size(), size_ + bytes + 64));
    return text_.data() + size_;
  }
  void commit(std::size_t bytes) { size_ += bytes; }

  void put(char c) {
    *room(1) = c;
    ++size_;
  }
  void put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  void put(const char* text, std::size_t length) { put(std::string_view(text, length)); }

 private:
  // Out of line, so that room() and put() inline into every writer.
  [[gnu::noinline, gnu::cold]] void grow_to(std::size_t bytes) {
    // Bytes past size_ are never read before they are written.
    text_.resize_and_overwrite(bytes, [](char*, std::size_t length) { return length; });
  }

  std::string text_;  // size_ bytes written, then space
  std::size_t size_ = 0;
};

}  // namespace orvane::json
