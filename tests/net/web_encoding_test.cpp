// Web page bodies decoded as browsers decode them: the byte-order mark over
// the declared label, the label table, and U+FFFD for what does not decode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include "net/web_encoding.h"

namespace orvane::net {
namespace {

using namespace std::string_literals;

TEST(WebEncoding, EveryConverterOfTheLabelTableExists) {
  for (const char* label : {"utf8", "ibm866", "latin2", "iso-8859-3", "l4", "cyrillic", "arabic", "greek", "hebrew", "logical", "l6",
                            "iso-8859-13", "iso-8859-14", "l9", "koi8-r", "koi8-u", "mac", "tis-620", "cp1250", "cp1251",
                            "ascii", "cp1253", "latin5", "cp1255", "cp1256", "cp1257", "cp1258", "x-mac-ukrainian", "gbk", "gb18030",
                            "big5", "euc-jp", "iso-2022-jp", "sjis", "euc-kr", "utf-16be", "utf-16"}) {
    const auto converter = web_encoding_converter(label);
    ASSERT_TRUE(converter) << label;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* opened = ucnv_open(std::string(*converter).c_str(), &status);
    EXPECT_TRUE(U_SUCCESS(status) && opened != nullptr) << label << " -> " << *converter;
    ucnv_close(opened);
  }
  // Debian's ICU data has no ISO-8859-16, which therefore decodes as UTF-8.
  EXPECT_EQ(web_encoding_converter("  GB2312 "), "GB18030");
  EXPECT_EQ(web_encoding_converter("iso-8859-1"), "windows-1252");
  EXPECT_EQ(web_encoding_converter("hz-gb-2312"), "replacement");
  EXPECT_FALSE(web_encoding_converter("utf-32"));
  EXPECT_FALSE(web_encoding_converter("utf 8"));
}

TEST(WebEncoding, DecodingRules) {
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> content_type;
    std::string text;
  };
  const std::string utf16le_bom = "\xFF\xFE" "h\0i\0"s;
  const std::vector<Case> cases = {
      {"no header", "caf\xC3\xA9", std::nullopt, "café"},
      {"UTF-16 BOM over a UTF-8 label", utf16le_bom, "text/html; charset=utf-8", "hi"},
      {"UTF-16BE BOM", "\xFE\xFF\0o\0k"s, std::nullopt, "ok"},
      {"UTF-8 BOM removed", "\xEF\xBB\xBFok", "text/plain; charset=windows-1252", "ok"},
      {"GBK", "\xC4\xE3\xBA\xC3", "text/html; charset=GBK", "你好"},
      {"quoted label, other parameters", "\xE9", "text/html; q=1; Charset=\"latin1\"", "é"},
      {"unknown label is UTF-8", "\xC3\xA9", "text/html; charset=klingon", "é"},
      {"malformed UTF-8", "a\xFF" "b", "text/plain", "a\xEF\xBF\xBD" "b"},
      {"replacement encoding", "anything", "text/html; charset=iso-2022-kr", "\xEF\xBF\xBD"},
      {"x-user-defined", "A\x80", "text/plain; charset=x-user-defined", "A\xEF\x9E\x80"},
      {"Shift_JIS", "\x82\xA0", "text/html; charset=shift_jis", "あ"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_web_page_text(c.body, c.content_type), c.text) << c.name;
}

}  // namespace
}  // namespace orvane::net
