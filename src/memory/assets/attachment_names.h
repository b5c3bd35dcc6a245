#pragma once
// The attachment vocabulary of knowledge notes: where attachments live, how a
// stored file name becomes a link target in a note, and how a link written in
// a note is checked. Attachments lie flat in "memory/knowledge/assets"; the
// older layout kept them in "memory/knowledge/.assets". Stateless; any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"

namespace orvane::memory {

std::filesystem::path knowledge_dir(const std::filesystem::path& config_dir);
std::filesystem::path knowledge_assets_dir(const std::filesystem::path& config_dir);
std::filesystem::path legacy_knowledge_assets_dir(const std::filesystem::path& config_dir);

// A directory itself, not a link to one.
bool is_real_directory(const std::filesystem::file_status& own_status);

// Creates the folder with its parents and refuses it unless it is a real directory.
Result<void> ensure_managed_attachment_dir(const std::filesystem::path& folder);

// RFC 3986 unreserved bytes stay, every other byte becomes "%XX" (upper-case hex).
std::string percent_encode_file_name(std::string_view file_name);
std::string managed_attachment_link(std::string_view file_name);  // "./assets/<encoded>"
std::string legacy_attachment_link(std::string_view file_name);   // "./.assets/<encoded>"

// At the last "."; a dot that is the first or last character gives no extension.
std::pair<std::string, std::optional<std::string>> split_file_extension(std::string_view file_name);
// "photo.png", 2 -> "photo (2).png"; "README", 3 -> "README (3)".
std::string collision_file_name(std::string_view file_name, std::uint32_t counter);

// "![label](target)" or "[label](target)", square brackets of the label escaped.
std::string attachment_markdown(std::string_view label, std::string_view target, bool image_form);

struct ValidatedAttachmentLink {
  std::string file_name;  // decoded, UTF-8
  bool legacy = false;    // the link named ".assets"
};

// A note's link to one attachment ("./assets/a%20b.png", "assets/x.png", ...),
// decoded and checked so that it can only name a file directly in the folder.
Result<ValidatedAttachmentLink> validate_attachment_link(std::string_view link);

}  // namespace orvane::memory
