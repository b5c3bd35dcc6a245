/*
 * Gathers the machine's facts once into a function-local static: the architecture comes from
 * uname, the processor vendor from a scan of the cpuinfo text.
 */
#include "core/platform_info.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "core/text.h"

namespace orvane::core {

namespace platform_info_reading {

std::string machine_name() {
  utsname names{};
  if (uname(&names) != 0) return "unknown";
  return names.machine;
}

// A file that cannot be opened gives an empty text, and so an empty brand.
std::string cpuinfo_text() {
  std::ifstream file("/proc/cpuinfo");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace platform_info_reading

std::string cpu_brand_from_cpuinfo(std::string_view cpuinfo) {
  constexpr std::string_view kKey = "vendor_id";
  for (std::size_t start = 0; start < cpuinfo.size();) {
    // A last line without a newline ends at the text's size; start then passes the size and the
    // loop ends.
    const std::size_t end = std::min(cpuinfo.find('\n', start), cpuinfo.size());
    const std::string_view line = cpuinfo.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = line.find(':');
    // The key is padded before its colon, as in "vendor_id\t: GenuineIntel", so it is trimmed
    // before comparing.
    if (colon == std::string_view::npos || trim_white_space(line.substr(0, colon)) != kKey) continue;
    const std::string_view vendor = trim_white_space(line.substr(colon + 1));
    if (vendor == "GenuineIntel") return "Intel";
    if (vendor == "AuthenticAMD") return "AMD";
    return std::string(vendor);
  }
  return {};
}

const PlatformInfo& platform_info() {
  // /proc is not a disk: reading it never waits on storage.
  static const PlatformInfo info{"linux", "Linux", platform_info_reading::machine_name(),
                                 cpu_brand_from_cpuinfo(platform_info_reading::cpuinfo_text())};
  return info;
}

}  // namespace orvane::core
