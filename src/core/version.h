#pragma once

namespace orvane {

// The application version, sent as X-App-Version and shown in the front end.
// The build defines it from the project version in a library of its own
// (orvane_version), so that a program linked with another definition ahead of
// that library (the update test's newer release) needs no other object rebuilt.
extern const char* const kAppVersion;
inline constexpr const char* kProductName = "Orvane";

}  // namespace orvane
