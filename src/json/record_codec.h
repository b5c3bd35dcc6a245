#pragma once
// A record's codec compiled in one place. A record family's JSON header
// declares its records' codecs without their field tables:
//   template <> struct Codec<Entry> : RecordCodec<Entry> {};
//   extern template struct RecordCodec<Entry>;
// and the family's one .cpp holds the tables (record.h) and instantiates them:
//   template struct RecordCodec<Entry>;
// Files that read or write an Entry then call into that .cpp instead of
// compiling the table-driven reader and writer again.
#include <string>

#include "json/codec.h"

namespace orvane::json {

class TextSource;
class TypeScriptDeclarations;

// Members are defined in record.h, out of the class, so they are not inline and
// an extern declaration keeps them from being compiled where they are called.
// Reading is compiled twice from the one table-driven reader: against the text
// reader, whose calls inline, and against any Source.
template <class T>
struct RecordCodec {
  static T read(Source& source);
  static T read(TextSource& source);
  // Reads into `out`, a freshly value-initialised record: lists build their
  // elements in place this way instead of moving each one in.
  static void read_into(Source& source, T& out);
  static void read_into(TextSource& source, T& out);
  static void write(Sink& sink, const T& value);
  // The record's TypeScript interface (type_script.h): declares it, gives its name.
  static std::string typescript(TypeScriptDeclarations& declarations);
};

// The same for an internally tagged enum (a std::variant of records), so
// that a family's header can declare it without the variants' tables:
//   template <> struct Codec<Block> : TaggedCodec<Block> {};
//   extern template struct TaggedCodec<Block>;
template <class V>
struct TaggedCodec {
  static V read(Source& source);
  static void write(Sink& sink, const V& value);
  static std::string typescript(TypeScriptDeclarations& declarations);
};

}  // namespace orvane::json
