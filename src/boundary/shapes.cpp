/*
 * Composes TypeScript type text from nested closures: a describer holding other shapes calls them
 * with the declarations it was given, so that the interfaces they name gather in one place.
 */
#include "boundary/shapes.h"

namespace orvane::boundary {

Shape null_shape() {
  return [](json::TypeScriptDeclarations&) { return std::string("null"); };
}

Shape one_of(std::initializer_list<std::string_view> texts) {
  std::string type;
  for (const auto text : texts) type += (type.empty() ? "" : " | ") + json::typescript_string(text);
  return [type](json::TypeScriptDeclarations&) { return type; };
}

Shape list_of(Shape item) {
  return [item = std::move(item)](json::TypeScriptDeclarations& declarations) {
    return "Array<" + item(declarations) + ">";
  };
}

Shape or_null(Shape shape) {
  return [shape = std::move(shape)](json::TypeScriptDeclarations& declarations) {
    return shape(declarations) + " | null";
  };
}

Shape object(std::vector<Member> members) {
  return [members = std::move(members)](json::TypeScriptDeclarations& declarations) {
    std::string out = "{";
    for (const auto& member : members) {
      // The key is a view kept inside the closure, so the characters it points at must outlive the
      // Shape.
      out += " " + std::string(member.key) + (member.optional ? "?: " : ": ") + member.shape(declarations) + ";";
    }
    return out + (members.empty() ? "}" : " }");
  };
}

Shape with_members(Shape shape, std::vector<Member> members) {
  return [shape = std::move(shape), members = object(std::move(members))](json::TypeScriptDeclarations& declarations) {
    // & binds tighter than |, so without the parentheses A | null would become A | (null & {...}).
    return "(" + shape(declarations) + ") & " + members(declarations);
  };
}

}  // namespace orvane::boundary
