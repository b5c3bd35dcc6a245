/*
 * Makes and cleans the file names of uploaded attachments. A pasted picture gets a name from the
 * clock and its media type; a caller's name goes through a fixed chain that replaces refused
 * characters, trims, fills in an empty name, breaks percent escapes, prefixes device names and
 * cuts the length last. The order counts, because one step can produce what a later one has to
 * handle. The functions share no state.
 */
#include "memory/assets/upload_names.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <array>

#include "core/text.h"
#include "memory/assets/attachment_names.h"
#include "memory/assets/model_links.h"

namespace orvane::memory {

namespace {

constexpr std::size_t kMaxNameBytes = 180;
constexpr std::size_t kMaxExtensionBytes = 32;

// Refuses the control characters of both ranges (below 0x20 and 0x7F to 0x9F) and the characters
// Windows forbids in file names.
bool is_refused_char(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  return std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos;
}

// Only the part before the first dot counts, so "con.tar.gz" is reserved like "con". "com1" to
// "com9" match, "com0" and "com10" do not.
bool is_reserved_device_name(std::string_view file_name) {
  const std::string base = core::ascii_lower(file_name.substr(0, file_name.find('.')));
  if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
  return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) && base[3] >= '1' && base[3] <= '9';
}

// Trims white space and dots at both ends, in any mix.
std::string_view trim_blanks_and_dots(std::string_view text) {
  // Trimming one kind can expose the other, so it repeats until nothing changes: "a. ." gives "a.
  // ", then "a".
  for (;;) {
    const std::string_view trimmed = core::trim_white_space(text);
    std::size_t start = trimmed.find_first_not_of('.');
    if (start == std::string_view::npos) return {};
    std::string_view inner = trimmed.substr(start);
    inner = inner.substr(0, inner.find_last_not_of('.') + 1);
    if (inner == text) return inner;
    text = inner;
  }
}

}  // namespace

bool is_generic_paste_name(std::string_view file_name) {
  const std::string name = core::ascii_lower(core::trim_white_space(file_name));
  return name.empty() || name == "image" || name == "image.png" || name == "clipboard" || name == "clipboard.png" ||
         name == "pasted-image.png";
}

std::string paste_image_extension(const std::optional<std::string>& media_type) {
  if (!media_type) return "png";
  // Without a ';' find returns npos and substr takes the whole type.
  const std::string_view type = core::trim_white_space(std::string_view(*media_type).substr(0, media_type->find(';')));
  if (type == "image/gif") return "gif";
  if (type == "image/bmp") return "bmp";
  if (type == "image/jpeg") return "jpg";
  if (type == "image/webp") return "webp";
  return "png";
}

std::string paste_image_file_name(std::chrono::system_clock::time_point now,
                                  const std::optional<std::string>& media_type) {
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(now);
  // floor rounds down before 1970 too, so the millisecond part stays within 0 to 999.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(millis);
  const std::tm utc = fmt::gmtime(std::chrono::system_clock::to_time_t(seconds));
  return fmt::format("image-{:%Y%m%d-%H%M%S}-{:03}.{}", utc, (millis - seconds).count(),
                     paste_image_extension(media_type));
}

std::string truncate_to_char_boundary(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // text[end] is the first byte dropped. For "aé" (3 bytes) cut at 2 it is the second byte of "é",
  // so end steps back to 1 and "a" is left.
  std::size_t end = max_bytes;
  // Step back over continuation bytes so the cut falls between two characters.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

std::string sanitize_upload_file_name(std::string_view file_name) {
  std::string replaced;
  for (const char32_t c : core::decode_chars(core::trim_white_space(file_name))) {
    core::append_utf8(replaced, is_refused_char(c) ? U'_' : c);
  }
  std::string name(trim_blanks_and_dots(replaced));
  if (name.empty()) name = "file";
  // Replacing the percent sign is enough to break an escape: "a%2Fb" becomes "a_2Fb", while "100%"
  // stays.
  for (std::size_t i = 0; i + 2 < name.size(); ++i) {
    if (name[i] == '%' && hex_digit_value(name[i + 1]) >= 0 && hex_digit_value(name[i + 2]) >= 0) name[i] = '_';
  }
  // Done before the length check, so the added "_" counts towards the limit.
  if (is_reserved_device_name(name)) name.insert(0, "_");
  if (name.size() <= kMaxNameBytes) return name;
  const auto [stem, extension] = split_file_extension(name);
  if (!extension) return truncate_to_char_boundary(name, kMaxNameBytes);
  const std::string kept_extension = truncate_to_char_boundary(*extension, kMaxExtensionBytes);
  // The 1 is for the dot. With "png" the stem may take 180 - 1 - 3 = 176 bytes, so the extension
  // survives the cut.
  return truncate_to_char_boundary(stem, kMaxNameBytes - 1 - kept_extension.size()) + "." + kept_extension;
}

}  // namespace orvane::memory
