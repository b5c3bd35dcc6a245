/*
 * Turns the bytes of a web page into text by picking a converter name and then decoding with it.
 * decode_web_page_text looks for a byte-order mark, then lets declared_label pull the charset out
 * of the Content-Type and web_encoding_converter map it through the static table. The chosen name
 * goes on to decode_with_converter, except for two that are handled here. The table is built on
 * first use and only read afterwards.
 */
#include "net/web_encoding.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

#include "core/text.h"
#include "net/response_text.h"

namespace orvane::net {

namespace web_encoding {

struct Encoding {
  std::string_view converter;  // ICU's name
  // Refers to a backing array that lives as long as the table entry initialized from it. Copying
  // an Encoding does not copy the labels, so a copy must not outlive the table.
  std::initializer_list<std::string_view> labels;
};

// The labels of the Encoding Standard, by encoding. GBK decodes as gb18030
// and Big5 with the HKSCS extensions there, as browsers do.
const std::array<Encoding, 40>& encodings() {
  // Labels must be written in lower case, since the lookup lowers only the wanted label and
  // compares exactly. Rows are searched in order, so a label in two rows would take the first
  // one's converter. The Latin-1 labels sit under windows-1252, so byte 0x80 in a page declared
  // iso-8859-1 becomes the euro sign. An added row needs the size 40 raised here and in the return
  // type.
  static const std::array<Encoding, 40> table = {{
      {"UTF-8", {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
      {"ibm-866", {"866", "cp866", "csibm866", "ibm866"}},
      {"ISO-8859-2", {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2", "iso_8859-2:1987", "l2", "latin2"}},
      {"ISO-8859-3", {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", "iso_8859-3:1988", "l3", "latin3"}},
      {"ISO-8859-4", {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4", "iso_8859-4:1988", "l4", "latin4"}},
      {"ISO-8859-5", {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595", "iso_8859-5", "iso_8859-5:1988"}},
      {"ISO-8859-6", {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114", "iso-8859-6", "iso-8859-6-e",
                      "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596", "iso_8859-6", "iso_8859-6:1987"}},
      {"ISO-8859-7", {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126", "iso8859-7", "iso88597",
                      "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
      {"ISO-8859-8", {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138", "iso8859-8", "iso88598",
                      "iso_8859-8", "iso_8859-8:1988", "visual"}},
      {"ISO-8859-8-I", {"csiso88598i", "iso-8859-8-i", "logical"}},
      {"ISO-8859-10", {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
      {"ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
      {"ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
      {"ISO-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
      {"ISO-8859-16", {"iso-8859-16"}},
      {"KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
      {"KOI8-U", {"koi8-ru", "koi8-u"}},
      {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
      {"windows-874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
      {"windows-1250", {"cp1250", "windows-1250", "x-cp1250"}},
      {"windows-1251", {"cp1251", "windows-1251", "x-cp1251"}},
      {"windows-1252", {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100", "iso8859-1",
                        "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii", "windows-1252", "x-cp1252"}},
      {"windows-1253", {"cp1253", "windows-1253", "x-cp1253"}},
      {"windows-1254", {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9", "iso_8859-9:1989", "l5",
                        "latin5", "windows-1254", "x-cp1254"}},
      {"windows-1255", {"cp1255", "windows-1255", "x-cp1255"}},
      {"windows-1256", {"cp1256", "windows-1256", "x-cp1256"}},
      {"windows-1257", {"cp1257", "windows-1257", "x-cp1257"}},
      {"windows-1258", {"cp1258", "windows-1258", "x-cp1258"}},
      {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}},
      {"GB18030", {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58", "x-gbk"}},
      {"GB18030", {"gb18030"}},
      {"Big5-HKSCS", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
      {"EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
      {"ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
      {"windows-31j", {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis"}},
      {"windows-949", {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601",
                       "ksc_5601", "windows-949"}},
      {"replacement", {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"}},
      {"UTF-16BE", {"unicodefffe", "utf-16be"}},
      {"UTF-16LE", {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
      {"x-user-defined", {"x-user-defined"}},
  }};
  return table;
}

// The charset parameter of a Content-Type value, quotes removed.
std::optional<std::string> declared_label(std::string_view content_type) {
  std::size_t start = content_type.find(';');
  // start is the index of the ";" before the parameter, so the media type itself is not examined.
  // For text/html; Charset="UTF-8" start is 9, end is npos, and the piece yields UTF-8.
  while (start != std::string_view::npos) {
    const std::size_t end = content_type.find(';', start + 1);
    std::string_view parameter = content_type.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
    parameter = core::trim_white_space(parameter);
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos && core::ascii_lower(core::trim_white_space(parameter.substr(0, equals))) == "charset") {
      std::string_view value = core::trim_white_space(parameter.substr(equals + 1));
      // A lone quote is both front and back of its value, so the size check is what leaves it as
      // it is.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      // The first charset parameter wins; later ones are not read.
      return std::string(value);
    }
    start = end;
  }
  return std::nullopt;
}

// Bytes 0x80 to 0xFF to U+F780 to U+F7FF; ASCII as it is.
std::string decode_user_defined(std::string_view body) {
  std::string text;
  for (const char byte : body) {
    // Without the cast, a platform with signed char would see bytes from 0x80 up as negative and
    // copy them as if they were ASCII.
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x80) {
      text += byte;
    } else {
      // Code points in this range take three UTF-8 bytes. Byte 0x80 gives U+F780, written EF 9E
      // 80, and byte 0xFF gives U+F7FF, written EF 9F BF.
      const unsigned code = 0xF780 + (value - 0x80);
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
}

}  // namespace web_encoding

std::optional<std::string_view> web_encoding_converter(std::string_view label) {
  const std::string wanted = core::ascii_lower(core::trim_white_space(label));
  for (const auto& encoding : web_encoding::encodings()) {
    // The returned view points at a string literal in the table, so it stays valid after the label
    // is gone.
    if (std::find(encoding.labels.begin(), encoding.labels.end(), wanted) != encoding.labels.end()) return encoding.converter;
  }
  return std::nullopt;
}

std::string decode_web_page_text(std::string_view body, const std::optional<std::string>& content_type) {
  using namespace std::string_view_literals;
  std::string_view converter = "UTF-8";
  // The mark outranks the header: a body starting FE FF is read as UTF-16BE even with
  // charset=utf-8. Without a mark, a missing Content-Type, a missing charset and an unknown label
  // each end at UTF-8.
  if (body.starts_with("\xEF\xBB\xBF"sv)) {
    body.remove_prefix(3);
  } else if (body.starts_with("\xFE\xFF"sv)) {
    body.remove_prefix(2);
    converter = "UTF-16BE";
  } else if (body.starts_with("\xFF\xFE"sv)) {
    body.remove_prefix(2);
    converter = "UTF-16LE";
  } else if (const auto label = content_type ? web_encoding::declared_label(*content_type) : std::nullopt) {
    converter = web_encoding_converter(*label).value_or("UTF-8");
  }
  // These two names must not reach decode_with_converter. A page in a replacement encoding becomes
  // a single U+FFFD whatever its length, and an empty one stays empty.
  if (converter == "replacement") return body.empty() ? std::string() : std::string("\xEF\xBF\xBD");
  if (converter == "x-user-defined") return web_encoding::decode_user_defined(body);
  return decode_with_converter(body, converter);
}

}  // namespace orvane::net
