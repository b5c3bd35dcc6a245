#pragma once
// What this build reports about the machine it runs on, wherever the maker's
// services ask (the "X-App-Platform" header, telemetry records): true facts of
// this Linux build, never the Windows product's. Any thread.
#include <string>
#include <string_view>

namespace orvane::core {

struct PlatformInfo {
  std::string platform;   // "linux"
  std::string os;         // "Linux"
  std::string arch;       // the kernel's machine name, e.g. "x86_64"
  std::string cpu_brand;  // "Intel", "AMD", else the vendor text; empty when unknown
};

// Read once, on first use.
const PlatformInfo& platform_info();

// The processor vendor named by /proc/cpuinfo text ("GenuineIntel" as "Intel",
// "AuthenticAMD" as "AMD", any other vendor as written); empty without one.
std::string cpu_brand_from_cpuinfo(std::string_view cpuinfo);

}  // namespace orvane::core
