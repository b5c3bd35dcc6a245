#pragma once

namespace orvane {

// The application version, sent as X-App-Version and shown in the front end.
inline constexpr const char* kAppVersion = "0.7.8";
inline constexpr const char* kProductName = "Orvane";

}  // namespace orvane
