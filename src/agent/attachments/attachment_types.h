#pragma once
// What a linked file is called and how it is sent: its label, its media type
// and kind by its name, and whether a link names a managed asset. Pure.
#include <string>
#include <string_view>

namespace orvane::agent {

// "assets/", "./assets/", ".assets/" or "./.assets/" at the start.
bool is_assets_reference(std::string_view target);

// The reference a managed asset is registered under: its link without the
// leading "./" ("assets/q3%20report.pdf").
std::string normalized_assets_reference(std::string_view asset_link);

// The trimmed link text, cut to 119 characters and "…" past 120.
std::string attachment_label(std::string_view link_text);

struct AttachmentType {
  std::string media_type;
  std::string kind;  // "image", "video", "audio", "document" or "file"
};
// By the file name's extension, in any letter case; "application/octet-stream"
// and "file" for an unknown one or none.
AttachmentType attachment_type_for_name(std::string_view file_name);
// The kind of a media type.
std::string attachment_kind_for_media_type(std::string_view media_type);

}  // namespace orvane::agent
