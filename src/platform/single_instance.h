#pragma once
// Only one instance of the application runs per user. A later launch hands
// its arguments and working directory to the running instance and exits.
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"

namespace orvane::platform {

struct InstanceLaunch {
  std::vector<std::string> args;  // program path first
  std::string working_directory;
  bool operator==(const InstanceLaunch&) const = default;
};

enum class InstanceRole {
  primary,    // this process is the running instance and now receives later launches
  forwarded,  // another instance runs and has received this launch: exit now
};

// Called with each later launch; on a background thread of the running instance.
using SecondInstanceHandler = std::function<void(InstanceLaunch launch)>;

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // Becomes the running instance, or forwards `launch` to the running one.
  virtual Result<InstanceRole> acquire(const InstanceLaunch& launch, SecondInstanceHandler on_second_instance) = 0;
};

}  // namespace orvane::platform
