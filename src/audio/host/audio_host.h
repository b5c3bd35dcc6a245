#pragma once
// The audio layer as capture sees it: input endpoints in a stable order, the
// default input, each input's default format, input streams with a data and
// an error callback, and the mute state of the default output. The desktop
// implementation speaks to PulseAudio (or PipeWire's PulseAudio server);
// tests use FakeAudioHost. Every member may be called from any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::audio {

// Sample formats a layer can report; capture accepts F32, I16 and U16 only.
enum class SampleFormat : std::uint8_t { F32, I16, U16, I32, U8 };
std::string_view sample_format_name(SampleFormat format);

struct InputConfig {
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 48000;  // Hz
  SampleFormat format = SampleFormat::F32;

  bool operator==(const InputConfig&) const = default;
};

// How an endpoint is attached to the machine.
enum class InterfaceKind : std::uint8_t {
  BuiltIn, Usb, Bluetooth, Pci, FireWire, Thunderbolt, Hdmi, Line, Spdif, Network, Virtual, DisplayPort, Aggregate,
  Unknown,
};

// What the layer can say about an endpoint.
struct EndpointDescription {
  std::string friendly_name;   // the endpoint's own name; may be empty
  std::string description;     // the endpoint's description; may be empty
  std::string interface_name;  // the adapter's name; may be empty
  InterfaceKind interface_kind = InterfaceKind::Unknown;
  bool virtual_device = false;  // not backed by hardware
  std::string enumerator_name;  // the bus that enumerated it ("USB", "BTHENUM", ...); may be empty

  bool operator==(const EndpointDescription&) const = default;
};

// One capture endpoint.
struct InputEndpoint {
  std::optional<std::string> id;           // the layer's identifier, stable while the endpoint exists
  std::optional<std::string> layer_name;   // the layer's device name
  std::optional<EndpointDescription> description;  // absent: the layer cannot describe it

  bool operator==(const InputEndpoint&) const = default;
};

// One buffer of interleaved samples in the stream's format.
struct InputBuffer {
  SampleFormat format = SampleFormat::F32;
  const void* data = nullptr;
  std::size_t sample_count = 0;  // samples, not frames
};

enum class StreamErrorKind : std::uint8_t { DeviceNotAvailable, StreamInvalidated, BufferUnderrun, Backend };

struct StreamError {
  StreamErrorKind kind = StreamErrorKind::Backend;
  std::string text;
};

// Called on the layer's own callback thread, one buffer or error at a time.
using InputDataCallback = std::function<void(const InputBuffer&)>;
using InputErrorCallback = std::function<void(const StreamError&)>;

// An input stream; built paused. Destroying it releases it and stops both callbacks.
class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual Result<void> play() = 0;
  virtual Result<void> pause() = 0;
  // Returns once the audio the layer had captured for this stream when it was
  // called has gone through the data callback: what a busy machine still
  // holds on its way at the end of a recording.
  virtual Result<void> deliver_captured() = 0;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;

  // The capture endpoints, in the layer's order.
  virtual Result<std::vector<InputEndpoint>> input_endpoints() = 0;
  virtual std::optional<InputEndpoint> default_input() = 0;
  virtual Result<InputConfig> default_input_config(const InputEndpoint& endpoint) = 0;
  // The stream uses the given format and the layer's default buffer size.
  virtual Result<std::unique_ptr<InputStream>> build_input_stream(const InputEndpoint& endpoint,
                                                                  const InputConfig& config,
                                                                  InputDataCallback on_data,
                                                                  InputErrorCallback on_error) = 0;

  // The default playback device's mute switch.
  virtual Result<bool> default_output_muted() = 0;
  virtual Result<void> set_default_output_muted(bool muted) = 0;
};

}  // namespace orvane::audio
