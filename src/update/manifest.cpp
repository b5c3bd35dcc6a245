/*
 * Turns the JSON text of a manifest into the one Release it offers. The RecordTraits tie JSON
 * names to members, json::read_text fills an UpdateManifest from them, and read_release then
 * checks the version, the date and the package location in that order, stopping at the first
 * problem. The location comes either from the `platforms` map or from the top-level `url` and
 * `signature`.
 */
#include "update/manifest.h"

#include <map>

#include "json/read_write.h"
#include "json/record.h"

namespace orvane::update {

namespace manifest {

struct PlatformEntry {
  std::string url;
  std::string signature;
};

// Every field is optional because which ones are needed depends on the form of the manifest;
// read_release checks that and words the errors.
struct UpdateManifest {
  std::optional<std::string> version;
  std::optional<std::string> name;  // an older spelling of `version`
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

}  // namespace manifest

}  // namespace orvane::update

template <>
struct orvane::json::RecordTraits<orvane::update::manifest::PlatformEntry> {
  using R = orvane::update::manifest::PlatformEntry;
  static constexpr std::string_view name = "PlatformEntry";
  static constexpr auto fields = std::tuple{field("url", &R::url), field("signature", &R::signature)};
};

template <>
struct orvane::json::RecordTraits<orvane::update::manifest::UpdateManifest> {
  using R = orvane::update::manifest::UpdateManifest;
  static constexpr std::string_view name = "UpdateManifest";
  static constexpr auto fields =
      std::tuple{field("version", &R::version, defaulted), field("name", &R::name, defaulted),
                 field("notes", &R::notes, defaulted),     field("pub_date", &R::pub_date, defaulted),
                 field("platforms", &R::platforms, defaulted), field("url", &R::url, defaulted),
                 field("signature", &R::signature, defaulted)};
};

namespace orvane::update {

Result<Release> read_release(std::string_view text, std::span<const std::string> target_keys) {
  auto read = json::read_text<manifest::UpdateManifest>(text);
  if (!read) return fail(read.error());
  manifest::UpdateManifest& manifest = *read;
  // Both spellings at once count as a duplicate, so the choice on the next line is never
  // ambiguous.
  if (manifest.version && manifest.name) return fail("duplicate field `version`");
  const std::optional<std::string>& version_text = manifest.version ? manifest.version : manifest.name;
  if (!version_text) return fail("missing field `version`");
  auto version = parse_semver(*version_text);
  if (!version) return fail("invalid value for `version`: " + version.error());
  Release release{.version = std::move(*version), .notes = std::move(manifest.notes)};
  if (manifest.pub_date) {
    auto date = parse_update_date(*manifest.pub_date);
    if (!date) return fail("invalid value for `pub_date`: " + date.error());
    release.pub_date = *date;
  }
  if (manifest.platforms) {
    // The order of `target_keys` decides, not the order of the map: with keys {"a", "b"} and a
    // manifest holding both, "a" wins; holding only "b", that entry is taken.
    for (const std::string& key : target_keys) {
      if (auto entry = manifest.platforms->find(key); entry != manifest.platforms->end()) {
        release.url = std::move(entry->second.url);
        release.signature = std::move(entry->second.signature);
        return release;
      }
    }
    // A manifest with `platforms` ends here when no key matches, even if it also has a top-level
    // `url`. The message names only the first key, and an empty name when there are no keys, since
    // front() needs an element.
    return fail("the platform `" + (target_keys.empty() ? std::string() : target_keys.front()) +
                "` was not found on the response `platforms` object");
  }
  if (!manifest.url) return fail("the `url` field was not set on the updater response");
  if (!manifest.signature) return fail("the `signature` field was not set on the updater response");
  release.url = std::move(*manifest.url);
  release.signature = std::move(*manifest.signature);
  return release;
}

}  // namespace orvane::update
