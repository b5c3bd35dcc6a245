/*
 * Splits a stored note into its description and body, and writes the two back together. Reading
 * tries the quick scan first and hands the block to the YAML parser only when the scan declines
 * it. Either answer has two layers: the outer one says whether the block is a mapping, the inner
 * one whether it holds a description.
 */
#include "memory/parser/frontmatter.h"

#include <yaml-cpp/yaml.h>

#include "core/text.h"
#include "memory/parser/frontmatter_scan.h"

namespace orvane::memory {

namespace {

std::optional<std::string> non_blank_trimmed(std::string_view text) {
  const std::string_view trimmed = core::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

// The block must hold one YAML document that is a mapping; keys other than
// "description" are ignored.
FrontmatterDescription parse_frontmatter_yaml(std::string_view yaml) {
  try {
    const YAML::Node root = YAML::Load(std::string(yaml));
    if (!root.IsMap()) return std::nullopt;
    const YAML::Node description = root["description"];
    // An empty inner optional, not std::nullopt: the block is still a mapping and must be cut from
    // the body, only without a description.
    if (!description || description.IsNull()) return std::optional<std::string>();
    if (!description.IsScalar()) return std::nullopt;
    return description.as<std::string>();
  } catch (const YAML::Exception&) {
    return std::nullopt;
  }
}

NoteFrontmatterView split_note_frontmatter(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const std::string_view start = core::trim_white_space_start(text);
  // Returning `text` rather than `start` keeps the leading white space of a note that has no
  // block.
  if (!start.starts_with("---")) return {std::nullopt, text};
  const std::string_view rest = start.substr(3);
  const std::size_t close = rest.find("\n---");
  if (close == std::string_view::npos) return {std::nullopt, text};
  // Begins with the line break after the opening dashes, which the scan expects: for
  // "---\ndescription: a\n---\n\nbody" this is "\ndescription: a", and the body becomes "body".
  const std::string_view yaml = rest.substr(0, close);
  std::optional<FrontmatterDescription> description = scan_simple_frontmatter(yaml);
  if (!description) description = parse_frontmatter_yaml(yaml);
  if (!*description) return {std::nullopt, text};
  std::string_view body = rest.substr(close + 4);
  while (!body.empty() && (body.front() == '\r' || body.front() == '\n')) body.remove_prefix(1);
  return {**description ? non_blank_trimmed(***description) : std::nullopt, body};
}

NoteFrontmatter parse_note_frontmatter(std::string_view text) {
  NoteFrontmatterView parts = split_note_frontmatter(text);
  return {std::move(parts.description), std::string(parts.body)};
}

std::string render_note_with_frontmatter(const std::optional<std::string>& description, std::string_view body) {
  const std::optional<std::string> trimmed = description ? non_blank_trimmed(*description) : std::nullopt;
  if (!trimmed) return std::string(body);
  std::string yaml;
  try {
    YAML::Emitter emitter;
    // The emitter adds quotes where YAML needs them, so a description such as "a: b" reads back as
    // one text and not as a mapping.
    emitter << YAML::BeginMap << YAML::Key << "description" << YAML::Value << *trimmed << YAML::EndMap;
    if (emitter.good()) yaml = emitter.c_str();
  } catch (const YAML::Exception&) {
    yaml.clear();
  }
  while (!yaml.empty() && yaml.back() == '\n') yaml.pop_back();
  std::string out = "---\n";
  out += yaml;
  out += "\n---\n";
  out += body;
  return out;
}

}  // namespace orvane::memory
