#include "config/dictionary/dictionary_entry_json.h"

#include <tuple>

#include "json/record.h"

// The JSON form of a dictionary entry: `id` and `term` always, `replacement`
// and `note` left out while unset.
namespace orvane::json {

template <>
struct RecordTraits<config::DictionaryEntry> {
  using R = config::DictionaryEntry;
  static constexpr std::string_view name = "DictionaryEntry";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("term", &R::term),
      field("replacement", &R::replacement, omit_when_absent),
      field("note", &R::note, omit_when_absent),
  };
};

// The codecs the header declares.
template struct RecordCodec<config::DictionaryEntry>;

}  // namespace orvane::json
