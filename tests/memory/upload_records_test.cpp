// The two readers of the upload road: the staged upload's metadata record
// (camelCase keys, a positional form of four) and the optional `source`
// argument of a begin.
#include <gtest/gtest.h>

#include <string>

#include "json/read_write.h"
#include "memory/assets/knowledge_asset_json.h"

namespace orvane::memory {
namespace {

struct MetadataCase {
  const char* name;
  const char* text;
  const char* error;  // nullptr: the text reads
};

TEST(UploadRecords, MetadataReaderTable) {
  const MetadataCase cases[] = {
      {"media type absent", R"({"uploadId":"u","fileName":"a.png","totalBytes":3})", nullptr},
      {"media type null", R"({"uploadId":"u","fileName":"a.png","mediaType":null,"totalBytes":3})", nullptr},
      {"positional with null", R"(["u","a.png",null,3])", nullptr},
      {"largest size", R"({"uploadId":"u","fileName":"a.png","totalBytes":18446744073709551615})", nullptr},
      {"snake case keys", R"({"upload_id":"u","file_name":"a.png","total_bytes":3})", "missing field `uploadId`"},
      {"negative size", R"({"uploadId":"u","fileName":"a.png","totalBytes":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"duplicate name", R"({"uploadId":"u","fileName":"a","fileName":"a","totalBytes":3})",
       "duplicate field `fileName`"},
      {"positional of two", R"(["u","a.png"])", "invalid length 2, expected struct UploadMetadata with 4 elements"},
      {"positional of five", R"(["u","a.png",null,3,4])", "trailing characters"},
      {"text after the record", R"({"uploadId":"u","fileName":"a","totalBytes":3} x)", "trailing characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = json::read_text<UploadMetadata>(c.text);
    if (!c.error) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(read->upload_id, "u");
      EXPECT_EQ(read->media_type, std::nullopt);
      continue;
    }
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
  }
  // Failing forms with no single fixed message: the size as a float or a
  // text, the media type a number in the positional form of three.
  for (const char* text : {R"({"uploadId":"u","fileName":"a","totalBytes":3.0})",
                           R"({"uploadId":"u","fileName":"a","totalBytes":3e2})",
                           R"({"uploadId":"u","fileName":"a","totalBytes":"3"})", R"(["u","a.png",3])"}) {
    const auto read = json::read_text<UploadMetadata>(text);
    ASSERT_FALSE(read) << text;
    EXPECT_NE(read.error().find("invalid"), std::string::npos) << read.error();
  }
  EXPECT_EQ(json::read_text<UploadMetadata>(R"({"uploadId":"u","fileName":"a","mediaType":"image/png","totalBytes":3})")
                ->media_type,
            "image/png");
}

// The command reads `source` from its parsed argument object, as here.
TEST(UploadRecords, SourceReaderTable) {
  using Source = KnowledgeAssetUploadSource;
  auto read = [](const char* text) { return json::read_value<Source>(json::parse(text).value()); };
  const std::pair<const char*, Source> accepted[] = {
      {R"("paste")", Source::paste}, {R"("drop")", Source::drop}, {R"({"drop":null})", Source::drop}};
  for (const auto& [text, expected] : accepted) EXPECT_EQ(read(text), expected) << text;

  const std::pair<const char*, const char*> refused[] = {
      {R"("Paste")", "unknown variant `Paste`, expected `paste` or `drop`"},
      {R"(1)", "invalid type: integer `1`, expected string or map"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"paste":null,"drop":null})", "invalid value: map, expected map with a single key"},
      {R"({"clip":null})", "unknown variant `clip`, expected `paste` or `drop`"},
  };
  for (const auto& [text, message] : refused) {
    const auto source = read(text);
    ASSERT_FALSE(source) << text;
    EXPECT_EQ(source.error(), message) << text;
  }
  EXPECT_NE(read(R"({"drop":1})").error().find("invalid type"), std::string::npos);
}

}  // namespace
}  // namespace orvane::memory
