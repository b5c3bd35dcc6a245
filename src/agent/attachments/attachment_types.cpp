/*
 * Small text rules for linked files: recognising and normalising asset links, shortening labels,
 * and deriving media type and kind from a name.
 */
#include "agent/attachments/attachment_types.h"

#include "core/text.h"
#include "memory/assets/knowledge_asset_json.h"
#include "memory/assets/media_types.h"

namespace orvane::agent {

bool is_assets_reference(std::string_view target) {
  // The slash is part of each prefix, so "assets" alone or "assets2/a.png" does not match.
  for (const std::string_view prefix : {"assets/", "./assets/", ".assets/", "./.assets/"}) {
    if (target.starts_with(prefix)) return true;
  }
  return false;
}

std::string normalized_assets_reference(std::string_view asset_link) {
  // Only one leading "./" goes: "./.assets/a.png" becomes ".assets/a.png", whose own dot stays.
  if (asset_link.starts_with("./")) asset_link.remove_prefix(2);
  return std::string(asset_link);
}

std::string attachment_label(std::string_view link_text) {
  constexpr std::size_t kMaxChars = 120;
  const std::string_view text = core::trim_white_space(link_text);
  if (core::count_chars(text) <= kMaxChars) return std::string(text);
  // Counted in characters, not bytes: 121 characters become 119 and the ellipsis, 120 in all.
  return core::truncate_chars(text, kMaxChars - 1) + "…";
}

std::string attachment_kind_for_media_type(std::string_view media_type) {
  return std::string(json::enum_name(memory::asset_kind_for_media_type(media_type)));
}

AttachmentType attachment_type_for_name(std::string_view file_name) {
  std::string media_type(memory::media_type_from_extension(file_name));
  std::string kind = attachment_kind_for_media_type(media_type);
  return {std::move(media_type), std::move(kind)};
}

}  // namespace orvane::agent
