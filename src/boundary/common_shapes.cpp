/*
 * Builds the recording state and input device shapes; in a device the two resolved_ keys may be
 * missing, while the other five are mandatory, and each call returns a new Shape.
 */
#include "boundary/common_shapes.h"

#include <cstdint>
#include <string>

namespace orvane::boundary {

Shape recording_status() { return one_of({"idle", "recording", "processing", "cancelled"}); }

Shape audio_device() {
  return object({{"id", shape<std::string>()},
                 {"name", shape<std::string>()},
                 {"device_type", shape<std::string>()},
                 {"score", shape<std::uint32_t>()},
                 {"is_default", shape<bool>()},
                 {"resolved_device_name", shape<std::string>(), true},
                 {"resolved_device_type", shape<std::string>(), true}});
}

}  // namespace orvane::boundary
