// Writes the front end's generated boundary module (boundary/typescript_module.h)
// to the path given, leaving the file untouched when it already holds that text
// so that the front end is not rebuilt for nothing.
//
//   orvane_web_boundary <web/src/bridge/native.generated.ts>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "boundary/typescript_module.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane_web_boundary <output.ts>\n");
    return 2;
  }
  const std::string text = orvane::boundary::typescript_module();
  std::ostringstream current;
  if (std::ifstream existing(argv[1], std::ios::binary); existing) current << existing.rdbuf();
  if (current.str() == text) return 0;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "orvane_web_boundary: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
