// The download server and signing key come from the build (CMake cache
// variables ORVANE_MODEL_DOWNLOAD_SERVER and ORVANE_MODEL_DOWNLOAD_KEY),
// compiled into this file only.
#include <sys/statvfs.h>

#include "asr/local/model_manager.h"
#include "asr/local/net_download_transport.h"

#ifndef ORVANE_MODEL_DOWNLOAD_SERVER
#define ORVANE_MODEL_DOWNLOAD_SERVER ""
#endif
#ifndef ORVANE_MODEL_DOWNLOAD_KEY
#define ORVANE_MODEL_DOWNLOAD_KEY ""
#endif

namespace orvane::asr::local {
namespace {

std::optional<std::uint64_t> free_space_for_user(const std::filesystem::path& folder) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace

ModelDownloadSettings build_download_settings() {
  ModelDownloadSettings settings;
  settings.server = ORVANE_MODEL_DOWNLOAD_SERVER;
  settings.signing_key = ORVANE_MODEL_DOWNLOAD_KEY;
  settings.free_space = free_space_for_user;
  settings.transport = make_download_transport(settings.server);
  return settings;
}

}  // namespace orvane::asr::local
