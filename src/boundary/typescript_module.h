#pragma once
// The front end's generated boundary module (web/src/bridge/native.generated.ts):
// every command the native side registers, with the TypeScript of its argument
// object and answer, every event of the catalogue with its payload, and the
// interfaces of the records they name.
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "json/type_script.h"

namespace orvane::boundary {

struct CommandTypes {
  std::string_view name;
  std::string (*args)(json::TypeScriptDeclarations&);
  std::string (*result)(json::TypeScriptDeclarations&);
};

struct TypeScriptModule {
  std::string text;
  // Names that two different records ask for; the module is unusable while
  // any is left, since one record's interface would stand for the other's.
  std::set<std::string, std::less<>> name_clashes;
};

// `commands` sorted by name.
TypeScriptModule typescript_module(std::span<const CommandTypes> commands);

}  // namespace orvane::boundary
