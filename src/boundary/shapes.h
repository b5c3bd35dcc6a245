#pragma once
// Describers of the JSON shapes that cross the boundary to the front end. A
// record type describes itself from its field table (json/type_script.h); a
// payload built by hand (an event's small object, a list of names) is
// described here field by field.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/type_script.h"

namespace orvane::boundary {

// Gives a shape's TypeScript type, declaring the interfaces it names.
using Shape = std::function<std::string(json::TypeScriptDeclarations&)>;

// The shape of whatever a C++ type reads and writes.
template <class T>
Shape shape() {
  return [](json::TypeScriptDeclarations& declarations) { return json::typescript_type<T>(declarations); };
}

Shape null_shape();
// One of these texts.
Shape one_of(std::initializer_list<std::string_view> texts);
Shape list_of(Shape item);
Shape or_null(Shape shape);

struct Member {
  std::string_view key;
  Shape shape;
  bool optional = false;
};
// An object with these members (in place, not named).
Shape object(std::vector<Member> members);
// Every value of `shape` with these members besides (a payload stamped after serialisation).
Shape with_members(Shape shape, std::vector<Member> members);

}  // namespace orvane::boundary
