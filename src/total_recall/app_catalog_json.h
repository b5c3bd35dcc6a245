#pragma once
// JSON forms of the catalog records, compiled once in app_catalog_json.cpp:
// the raw record read by key or by position, the entry written without its
// absent fields.
#include "json/read_write.h"
#include "json/record_codec.h"
#include "total_recall/app_catalog.h"

namespace orvane::json {

template <>
struct Codec<total_recall::WindowsAppCatalogItem> : RecordCodec<total_recall::WindowsAppCatalogItem> {};
extern template struct RecordCodec<total_recall::WindowsAppCatalogItem>;

template <>
struct Codec<total_recall::AppCatalogEntry> : RecordCodec<total_recall::AppCatalogEntry> {};
extern template struct RecordCodec<total_recall::AppCatalogEntry>;

}  // namespace orvane::json

namespace orvane::total_recall {

std::string serialize_app_catalog_item(const AppCatalogEntry& entry);

}  // namespace orvane::total_recall
