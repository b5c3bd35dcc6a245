/*
 * Pairs each JSON key of a stored manifest with a member pointer, so that reading and writing
 * share one table. A manifest nests a list of attachments, and each attachment nests one storage
 * value, which is told apart by its tag. The keys and tags are the format of manifests already on
 * disk, so a renamed one no longer matches what was written before.
 */
#pragma once
// Field tables of the output manifest and its attachments.
#include <tuple>

#include "history/output/manifest.h"
#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<history::KnowledgeReference> {
  using T = history::KnowledgeReference;
  static constexpr std::string_view name = "KnowledgeReference";
  // The hash is optional here: a reference without sha256 is written without the key, and reading
  // accepts that form again.
  static constexpr auto fields =
      std::tuple{field("relative_path", &T::relative_path), field("sha256", &T::sha256, defaulted, omit_when_absent)};
};
template <>
struct RecordTraits<history::GeneratedCopy> {
  using T = history::GeneratedCopy;
  static constexpr std::string_view name = "GeneratedCopy";
  // Unlike in a knowledge reference, sha256 has no default here; only source_temp_path may be
  // missing.
  static constexpr auto fields = std::tuple{field("file_name", &T::file_name), field("sha256", &T::sha256),
                                            field("source_temp_path", &T::source_temp_path, defaulted,
                                                  omit_when_absent)};
};
template <>
struct RecordTraits<history::MetadataOnly> {
  using T = history::MetadataOnly;
  static constexpr std::string_view name = "MetadataOnly";
  static constexpr auto fields = std::tuple{field("reason", &T::reason)};
};
template <>
struct TaggedTraits<history::StoredOutputStorage> {
  static constexpr std::string_view name = "StoredOutputStorage";
  // These texts are what a stored manifest uses to say which kind of storage follows, so they must
  // stay distinct and stable.
  static constexpr std::string_view tags[] = {"knowledge_reference", "generated_copy", "metadata_only"};
};
template <>
struct RecordTraits<history::StoredOutputAttachment> {
  using T = history::StoredOutputAttachment;
  static constexpr std::string_view name = "StoredOutputAttachment";
  static constexpr auto fields =
      std::tuple{field("asset_id", &T::asset_id),     field("display_name", &T::display_name),
                 field("media_type", &T::media_type), field("kind", &T::kind),
                 field("size_bytes", &T::size_bytes), field("storage", &T::storage)};
};
template <>
struct RecordTraits<history::StoredOutputManifest> {
  using T = history::StoredOutputManifest;
  static constexpr std::string_view name = "StoredOutputManifest";
  // The delivery fields are inherited from OutputDelivery but are listed one by one, so they sit
  // at the top level of the JSON object, not in a nested one. A field added to OutputDelivery
  // reaches the file only when it is also added here.
  static constexpr auto fields = std::tuple{field("schema_version", &T::schema_version),
                                            field("record_id", &T::record_id),
                                            field("generated_text", &T::generated_text),
                                            field("output_mode", &T::output_mode),
                                            field("text_delivery", &T::text_delivery),
                                            field("attachment_delivery", &T::attachment_delivery),
                                            field("send_verification", &T::send_verification),
                                            field("user_notice", &T::user_notice, defaulted, omit_when_absent),
                                            field("attachments", &T::attachments, defaulted)};
};

}  // namespace orvane::json
