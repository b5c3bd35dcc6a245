/*
 * Converts between the text of a SKILL.md and its name, description and body. Reading cuts the
 * front matter out between the dashes, lets yaml-cpp parse it, and accepts only a single map with
 * both fields as scalars. Writing builds the YAML one entry at a time and picks a style for each
 * value: a literal block for multi-line text, quotes where a plain scalar would be changed or read
 * as another type, plain otherwise. The two sides depend on each other: what the reader trims or
 * searches for decides which styles the writer may use.
 */
#include "skills/parser/skill_file.h"

#include <yaml-cpp/yaml.h>

#include <optional>
#include <vector>

#include "core/text.h"
#include "skills/parser/yaml_scalars.h"

namespace orvane::skills {

namespace {

constexpr std::string_view kDelimiter = "---";

// Supplies the kind named in the "invalid type" errors; scalars fall under the default.
std::string_view node_kind(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Sequence: return "sequence";
    case YAML::NodeType::Map: return "map";
    case YAML::NodeType::Null: return "unit value";
    default: return "string";
  }
}

// yaml-cpp turns a plain ~ or null into a null node and drops its text; the
// text is recovered from the source at the node's position. An empty value
// reads as the empty text.
std::string null_scalar_text(std::string_view yaml, const YAML::Mark& mark) {
  // A mark outside the text, such as that of an empty value at its very end, has no word to
  // recover.
  if (mark.pos < 0 || static_cast<std::size_t>(mark.pos) >= yaml.size()) return {};
  const std::string_view at = yaml.substr(static_cast<std::size_t>(mark.pos));
  for (const std::string_view word : {"~", "null", "Null", "NULL"}) {
    if (!at.starts_with(word)) continue;
    std::string_view after = at.substr(word.size());
    while (after.starts_with(' ') || after.starts_with('\t')) after.remove_prefix(1);
    // A following colon makes it the next key, not this value.
    if (after.empty() || after.front() == '\n' || after.front() == '\r' || after.front() == '#') return std::string(word);
  }
  return {};
}

// The value is taken as written, whatever type it might resolve to: a name of 12 or true is the
// text "12" or "true". Only sequences and maps fail.
Result<std::string> scalar_text(std::string_view yaml, std::string_view key, const YAML::Node& value) {
  if (value.IsNull()) return null_scalar_text(yaml, value.Mark());
  if (value.IsScalar()) return value.Scalar();
  return fail(std::string(key) + ": invalid type: " + std::string(node_kind(value)) + ", expected a string");
}

Result<SkillMeta> read_meta(std::string_view yaml) {
  std::vector<YAML::Node> documents;
  try {
    documents = YAML::LoadAll(std::string(yaml));
  } catch (const YAML::Exception& error) {
    return fail(error.what());
  }
  // Nothing but white space between the delimiters yields no document at all.
  if (documents.empty()) return fail("EOF while parsing a value");
  if (documents.size() > 1) return fail("deserializing from YAML containing more than one document is not supported");
  const YAML::Node& root = documents.front();
  if (!root.IsMap()) return fail("invalid type: " + std::string(node_kind(root)) + ", expected struct SkillMeta");

  std::optional<std::string> name;
  std::optional<std::string> description;
  for (const auto& pair : root) {
    // Other keys are ignored, so extra front matter does not make a skill unreadable.
    if (!pair.first.IsScalar()) continue;
    const std::string& key = pair.first.Scalar();
    std::optional<std::string>* field = key == "name" ? &name : key == "description" ? &description : nullptr;
    if (!field) continue;
    // A repeated name or description fails instead of letting one of the two values win silently.
    if (*field) return fail("duplicate field `" + key + "`");
    auto text = scalar_text(yaml, key, pair.second);
    if (!text) return fail(text.error());
    *field = std::move(*text);
  }
  if (!name) return fail("missing field `name`");
  if (!description) return fail("missing field `description`");
  return SkillMeta{std::move(*name), std::move(*description)};
}

bool ends_with_white_space(std::string_view value) { return core::trim_white_space_end(value).size() != value.size(); }

// A literal block keeps the value's characters as they are; values it cannot
// carry unchanged go double-quoted instead: line breaks YAML would normalise
// (\r, U+0085, U+2028, U+2029), control characters, a byte-order mark, and
// a trailing line break or space, which the trimmed YAML text would lose.
bool fits_literal_block(std::string_view value) {
  // Single-line values are left to the emitter in yaml_entry.
  if (value.find('\n') == std::string_view::npos) return false;
  if (ends_with_white_space(value)) return false;
  for (const char32_t c : core::decode_chars(value)) {
    if (c == '\n' || c == '\t') continue;
    // U+0085 falls within the 0x7F to 0x9F range.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF) return false;
  }
  return true;
}

std::string literal_block(std::string_view key, std::string_view value) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = value.find('\n', start);
    // On the last line end is npos; the oversized count is cut to what remains of the value.
    lines.push_back(value.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Indentation is detected from the first non-empty line unless it is stated.
  bool state_indent = false;
  for (const std::string_view line : lines) {
    if (line.empty()) continue;
    // For " a\nb" a reader would take three spaces as the indentation from the first line, and "b"
    // with its two would fall out of the block. Stating 2 keeps the leading space as content.
    state_indent = line.front() == ' ';
    break;
  }
  std::string out(key);
  out += state_indent ? ": |2-" : ": |-";
  for (const std::string_view line : lines) {
    out += '\n';
    if (line.empty()) continue;
    // The indentation also keeps a value line of "---" from closing the front matter, because the
    // parser looks for dashes right after a line feed. Empty lines need none: "a\n\nb" becomes "
    // a", an empty line, "  b".
    out += "  ";
    out += line;
  }
  return out;
}

Result<std::string> yaml_entry(std::string_view key, const std::string& value) {
  if (fits_literal_block(value)) return literal_block(key, value);
  YAML::Emitter emitter;
  // Each entry is emitted as a map of one key; joined by a line feed in write_skill_front_matter,
  // the entries form a single map.
  emitter << YAML::BeginMap << YAML::Key << std::string(key) << YAML::Value;
  // Trailing white space would be trimmed off with the end of the YAML text.
  if (value.find('\n') != std::string::npos || ends_with_white_space(value)) {
    emitter << YAML::DoubleQuoted;
  } else if (resolves_to_non_string(value)) {
    // A name such as "true" or "12", or an empty description, is quoted so that other YAML readers
    // also get a string.
    emitter << YAML::SingleQuoted;
  }
  emitter << value << YAML::EndMap;
  if (!emitter.good()) return fail(emitter.GetLastError());
  return std::string(emitter.c_str(), emitter.size());
}

}  // namespace

Result<SkillFile> parse_skill_front_matter(std::string_view text) {
  const std::string_view start = core::trim_white_space_start(text);
  if (!start.starts_with(kDelimiter)) return fail("File does not start with frontmatter delimiter '---'");
  const std::string_view rest = start.substr(kDelimiter.size());
  // The first line that begins with three dashes closes the front matter, even if more text
  // follows on it.
  const std::size_t close = rest.find("\n---");
  if (close == std::string_view::npos) return fail("Could not find closing frontmatter delimiter");
  auto meta = read_meta(core::trim_white_space(rest.substr(0, close)));
  if (!meta) return fail("Failed to parse YAML frontmatter: " + meta.error());
  // Skips the line feed and the dashes. In "---\nname: a\n---\n\nHi" the rest after the opening
  // dashes has close at 8, so the body starts from 12 as "\n\nHi" and ends up as "Hi".
  std::string_view body = rest.substr(close + 1 + kDelimiter.size());
  while (body.starts_with('\n')) body.remove_prefix(1);
  return SkillFile{std::move(*meta), std::string(body)};
}

Result<std::string> write_skill_front_matter(const SkillMeta& meta, std::string_view body) {
  std::string yaml;
  try {
    for (const auto& [key, value] : {std::pair{"name", &meta.name}, std::pair{"description", &meta.description}}) {
      auto entry = yaml_entry(key, *value);
      if (!entry) return fail("Failed to serialize metadata to YAML: " + entry.error());
      if (!yaml.empty()) yaml += '\n';
      yaml += *entry;
    }
  } catch (const YAML::Exception& error) {
    return fail(std::string("Failed to serialize metadata to YAML: ") + error.what());
  }
  std::string out = "---\n";
  // Takes off line ends the emitter may leave; values ending in white space are already quoted, so
  // they lose nothing here.
  out += core::trim_white_space_end(yaml);
  out += "\n---\n\n";
  out += core::trim_white_space(body);
  return out;
}

}  // namespace orvane::skills
