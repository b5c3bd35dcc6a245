/*
 * Builds and checks the relative links by which markdown refers to files in the two knowledge
 * assets folders. The link builders add a prefix and percent-encode one file name;
 * validate_attachment_link strips the prefix, decodes the name once and reports which folder was
 * meant. The functions share no state, and only ensure_managed_attachment_dir touches the disk.
 */
#include "memory/assets/attachment_names.h"

#include <fmt/format.h>

#include <array>

#include "core/system_error.h"
#include "core/text.h"
#include "memory/assets/model_links.h"

namespace orvane::memory {

namespace fs = std::filesystem;

fs::path knowledge_dir(const fs::path& config_dir) { return config_dir / "memory" / "knowledge"; }
fs::path knowledge_assets_dir(const fs::path& config_dir) { return knowledge_dir(config_dir) / "assets"; }
fs::path legacy_knowledge_assets_dir(const fs::path& config_dir) { return knowledge_dir(config_dir) / ".assets"; }

// Expects the status of the entry itself, as symlink_status gives it; a link to a directory then
// has type symlink and is refused.
bool is_real_directory(const fs::file_status& own_status) { return own_status.type() == fs::file_type::directory; }

Result<void> ensure_managed_attachment_dir(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("Failed to create managed attachment directory: " + core::system_error_text(error));
  // create_directories accepts an existing link to a directory, so the entry is inspected
  // afterwards without following it.
  const fs::file_status status = fs::symlink_status(folder, error);
  if (error) return fail("Failed to inspect managed attachment directory: " + core::system_error_text(error));
  if (!is_real_directory(status)) return fail("Managed attachment path is not a real directory");
  return {};
}

std::string percent_encode_file_name(std::string_view file_name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(file_name.size());
  for (const char c : file_name) {
    // A negative char would give a negative index into kHex. Each byte is escaped on its own: a
    // space, 0x20, becomes "%20".
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

std::string managed_attachment_link(std::string_view file_name) {
  // The prefix must stay listed in kPrefixes below, or validate_attachment_link refuses the link.
  return "./assets/" + percent_encode_file_name(file_name);
}

std::string legacy_attachment_link(std::string_view file_name) {
  return "./.assets/" + percent_encode_file_name(file_name);
}

std::pair<std::string, std::optional<std::string>> split_file_extension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  // A leading or trailing dot starts no extension: ".env" and "a." stay whole, while "a.tar.gz"
  // splits into "a.tar" and "gz".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == file_name.size()) return {std::string(file_name), {}};
  return {std::string(file_name.substr(0, dot)), std::string(file_name.substr(dot + 1))};
}

std::string collision_file_name(std::string_view file_name, std::uint32_t counter) {
  const auto [stem, extension] = split_file_extension(file_name);
  if (!extension) return fmt::format("{} ({})", file_name, counter);
  // The counter goes before the extension, which stays last: "a.png" with 2 gives "a (2).png".
  return fmt::format("{} ({}).{}", stem, counter, *extension);
}

std::string attachment_markdown(std::string_view label, std::string_view target, bool image_form) {
  std::string markdown = image_form ? "![" : "[";
  for (const char c : label) {
    // An unescaped bracket could end the label early. The target is copied as it is; the link
    // builders above already encode parentheses.
    if (c == '[' || c == ']') markdown += '\\';
    markdown += c;
  }
  markdown += "](";
  markdown += target;
  markdown += ')';
  return markdown;
}

Result<ValidatedAttachmentLink> validate_attachment_link(std::string_view link) {
  if (link.empty() || link.front() == '/' || link.front() == '\\') {
    return fail("Attachment path must be a local relative assets path");
  }
  for (const std::string_view refused : {"file:", "://", "?", "#"}) {
    // These checks see the link before decoding, so a file name with "?" can pass in its encoded
    // form "%3F".
    if (link.find(refused) != std::string_view::npos) return fail("Attachment path must be a local relative assets path");
  }
  // The flag is true for the legacy folder. No prefix starts with another, so their order does not
  // matter.
  static constexpr std::array<std::pair<std::string_view, bool>, 4> kPrefixes{
      {{"./assets/", false}, {"./.assets/", true}, {"assets/", false}, {".assets/", true}}};
  std::optional<std::pair<std::string_view, bool>> matched;
  for (const auto& prefix : kPrefixes) {
    if (link.starts_with(prefix.first)) {
      matched = prefix;
      break;
    }
  }
  if (!matched) return fail("Attachment path must begin with assets/");
  const std::string_view encoded = link.substr(matched->first.size());
  if (encoded.empty() || encoded.find_first_of("/\\") != std::string_view::npos) {
    return fail("Attachment path must name exactly one file");
  }
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      decoded += encoded[i];
      continue;
    }
    // Both digits must exist: in "%4", i + 2 equals the size 2 and the link is refused.
    if (i + 2 >= encoded.size() || hex_digit_value(encoded[i + 1]) < 0 || hex_digit_value(encoded[i + 2]) < 0) {
      return fail("Attachment path contains malformed percent encoding");
    }
    // "%41" gives 4 * 16 + 1 = 65, the letter A. The index then moves to the second digit, and the
    // loop's increment passes it.
    decoded += static_cast<char>(hex_digit_value(encoded[i + 1]) * 16 + hex_digit_value(encoded[i + 2]));
    i += 2;
  }
  if (!core::checked_utf8(decoded)) return fail("Attachment path is not valid UTF-8");
  // The name is checked again after decoding, since "%2E%2E" turns into ".." and "%2F" into a
  // slash.
  if (decoded.empty() || decoded == "." || decoded == ".." || decoded.find_first_of("/\\") != std::string::npos ||
      has_control_character(decoded)) {
    return fail("Attachment path contains an unsafe filename");
  }
  // "%2520" decodes once to "%20" and is refused, so a second decoding later on cannot change an
  // accepted name.
  if (has_percent_escape(decoded)) return fail("Attachment path contains a double-encoded sequence");
  return ValidatedAttachmentLink{std::move(decoded), matched->second};
}

}  // namespace orvane::memory
