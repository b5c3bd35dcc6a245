#include <cstdio>

#include "core/version.h"

int main() {
  std::printf("%s %s: the desktop start-up sequence is not built yet; this build holds the core libraries.\n",
              orvane::kProductName, orvane::kAppVersion);
  return 0;
}
