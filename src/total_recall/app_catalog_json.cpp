#include "total_recall/app_catalog_json.h"

#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<total_recall::WindowsAppCatalogItem> {
  using T = total_recall::WindowsAppCatalogItem;
  static constexpr std::string_view name = "WindowsAppCatalogItem";
  // `platform` is not part of the script's record: its reader sets it.
  static constexpr auto fields = std::tuple{
      field("label", &T::label),
      field("app_name", &T::app_name, defaulted, omit_when_absent),
      field("executable_path", &T::executable_path, defaulted, omit_when_absent),
      field("executable_basename", &T::executable_basename, defaulted, omit_when_absent),
      field("icon_source", &T::icon_source, defaulted, omit_when_absent),
      field("source", &T::source, defaulted, omit_when_absent),
      field("launch_kind", &T::launch_kind, defaulted, omit_when_absent),
      field("shortcut_path", &T::shortcut_path, defaulted, omit_when_absent),
      field("app_user_model_id", &T::app_user_model_id, defaulted, omit_when_absent),
      field("package_family_name", &T::package_family_name, defaulted, omit_when_absent),
      field("package_full_name", &T::package_full_name, defaulted, omit_when_absent),
      field("install_location", &T::install_location, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<total_recall::AppCatalogEntry> {
  using T = total_recall::AppCatalogEntry;
  static constexpr std::string_view name = "AppCatalogEntry";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("label", &T::label),
      field("app_name", &T::app_name, defaulted, omit_when_absent),
      field("bundle_id", &T::bundle_id, defaulted, omit_when_absent),
      field("executable_path", &T::executable_path, defaulted, omit_when_absent),
      field("executable_basename", &T::executable_basename, defaulted, omit_when_absent),
      field("platform", &T::platform, defaulted, omit_when_absent),
      field("bundle_path", &T::bundle_path, defaulted, omit_when_absent),
      field("icon_data_url", &T::icon_data_url, defaulted, omit_when_absent),
      field("icon_source", &T::icon_source, defaulted, omit_when_absent),
      field("icon_sources", &T::icon_sources, defaulted, omit_when_absent),
      field("source", &T::source, defaulted, omit_when_absent),
      field("launch_kind", &T::launch_kind, defaulted, omit_when_absent),
      field("shortcut_path", &T::shortcut_path, defaulted, omit_when_absent),
      field("app_user_model_id", &T::app_user_model_id, defaulted, omit_when_absent),
      field("package_family_name", &T::package_family_name, defaulted, omit_when_absent),
      field("package_full_name", &T::package_full_name, defaulted, omit_when_absent),
      field("install_location", &T::install_location, defaulted, omit_when_absent)};
};

template struct RecordCodec<total_recall::WindowsAppCatalogItem>;
template struct RecordCodec<total_recall::AppCatalogEntry>;

}  // namespace orvane::json

namespace orvane::total_recall {

std::string serialize_app_catalog_item(const AppCatalogEntry& entry) { return json::write_compact(entry); }

}  // namespace orvane::total_recall
