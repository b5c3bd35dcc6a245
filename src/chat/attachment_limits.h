#pragma once
// How many images one chat message may carry and how large each may be, so
// that a message is refused whole before anything of it is stored. Pure.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chat/records.h"
#include "core/result.h"

namespace orvane::chat {

inline constexpr std::size_t kMaxChatAttachments = 8;
inline constexpr std::uint64_t kMaxChatAttachmentBytes = 10ull * 1024 * 1024;  // image bytes, decoded
inline constexpr std::string_view kChatAttachmentsTooLarge = "附件过大或过多，请减少图片后重试";

// The bytes a Base64 text decodes to (padding and line breaks not counted).
std::uint64_t base64_decoded_size(std::string_view text);

Result<void> check_chat_attachments(const std::vector<Attachment>& attachments);

}  // namespace orvane::chat
