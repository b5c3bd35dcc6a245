/*
 * Refuses a whole message when it has too many images or one too large, judging size from the
 * Base64 length without decoding.
 */
#include "chat/attachment_limits.h"

#include <algorithm>

namespace orvane::chat {

std::uint64_t base64_decoded_size(std::string_view text) {
  const auto is_symbol = [](char c) { return c != '=' && c != '\r' && c != '\n' && c != ' ' && c != '\t'; };
  const auto symbols = static_cast<std::uint64_t>(std::count_if(text.begin(), text.end(), is_symbol));
  // Four symbols carry three bytes, rounded down: "QUI=" has 3 symbols, so 9 / 4 = 2 bytes.
  return symbols * 3 / 4;
}

Result<void> check_chat_attachments(const std::vector<Attachment>& attachments) {
  const bool too_large = std::any_of(attachments.begin(), attachments.end(), [](const Attachment& attachment) {
    return base64_decoded_size(attachment.data_base64) > kMaxChatAttachmentBytes;
  });
  if (attachments.size() > kMaxChatAttachments || too_large) return fail(std::string(kChatAttachmentsTooLarge));
  return {};
}

}  // namespace orvane::chat
