// Writes the front end's generated boundary module (app/ipc/front_end_boundary.h)
// to the path given, leaving the file untouched when it already holds that text
// so that the front end is not rebuilt for nothing. The stamp is written only
// with the module (or when it is missing), for the build's restat. Two different
// records under one name fail the build rather than one silently standing for
// the other.
//
//   orvane_web_boundary <web/src/bridge/native.generated.ts> <stamp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/ipc/front_end_boundary.h"

namespace {

bool write_file(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (out) return true;
  std::fprintf(stderr, "orvane_web_boundary: cannot write %s\n", path);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvane_web_boundary <output.ts> <stamp>\n");
    return 2;
  }
  const auto module = orvane::app::ipc::front_end_boundary_module();
  if (!module.name_clashes.empty()) {
    for (const auto& name : module.name_clashes) {
      std::fprintf(stderr, "orvane_web_boundary: two different records are both named %s; give one its own name\n",
                   name.c_str());
    }
    return 1;
  }
  const std::string& text = module.text;
  std::ostringstream current;
  if (std::ifstream existing(argv[1], std::ios::binary); existing) current << existing.rdbuf();
  const bool changed = current.str() != text;
  if (changed && !write_file(argv[1], text)) return 1;
  std::error_code error;
  if ((changed || !std::filesystem::exists(argv[2], error)) && !write_file(argv[2], "")) return 1;
  return 0;
}
