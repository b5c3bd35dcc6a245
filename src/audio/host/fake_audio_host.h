#pragma once
// An in-memory audio layer for tests: scripted inputs that come and go, a
// default input, streams that play buffers the test feeds them, scripted
// failures, and an output mute switch.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/host/audio_host.h"

namespace orvane::audio {

struct FakeInput {
  InputEndpoint endpoint;  // endpoint.id keys the input in every call below
  InputConfig config;
};

class FakeAudioHost : public AudioHost {
 public:
  // Devices: added in order; a removed one disappears from listings and its
  // open streams get a "device not available" error.
  void add_input(FakeInput input);
  void remove_input(const std::string& id);
  void set_default_input(std::optional<std::string> id);
  // Listing fails with `error` until cleared with nullopt.
  void fail_enumeration(std::optional<std::string> error);
  void fail_config(const std::string& id, std::optional<std::string> error);
  void fail_build(const std::string& id, std::optional<std::string> error);
  // The next `count` play() calls on streams of this input fail.
  void fail_play(const std::string& id, int count);

  // Runs the data callback of every playing stream of the input on the
  // calling thread; returns how many streams took the buffer.
  int feed(const std::string& id, const InputBuffer& buffer);
  template <class Sample>
  int feed_samples(const std::string& id, SampleFormat format, const std::vector<Sample>& samples) {
    return feed(id, InputBuffer{format, samples.data(), samples.size()});
  }
  // A buffer the layer has captured but not yet handed over, as a busy
  // machine holds it: the input's playing streams get it when one of them
  // starts playing or is asked to deliver what was captured.
  template <class Sample>
  void capture_in_transit(const std::string& id, SampleFormat format, const std::vector<Sample>& samples) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
    std::lock_guard lock(mutex_);
    in_transit_[id].push_back(HeldBuffer{format, {bytes, bytes + samples.size() * sizeof(Sample)}, samples.size()});
  }
  // Runs the error callback of every open stream of the input.
  void raise_error(const std::string& id, const StreamError& error);

  int open_streams(const std::string& id) const;
  int playing_streams(const std::string& id) const;
  int builds(const std::string& id) const;

  void set_output_muted(bool muted);
  bool output_muted() const;
  void fail_output_mute(std::optional<std::string> error);
  int mute_writes() const;

  Result<std::vector<InputEndpoint>> input_endpoints() override;
  std::optional<InputEndpoint> default_input() override;
  Result<InputConfig> default_input_config(const InputEndpoint& endpoint) override;
  Result<std::unique_ptr<InputStream>> build_input_stream(const InputEndpoint& endpoint, const InputConfig& config,
                                                          InputDataCallback on_data,
                                                          InputErrorCallback on_error) override;
  Result<bool> default_output_muted() override;
  Result<void> set_default_output_muted(bool muted) override;

 private:
  class Stream;
  struct StreamEntry {
    std::string input_id;
    bool playing = false;
    InputDataCallback on_data;
    InputErrorCallback on_error;
  };
  struct HeldBuffer {
    SampleFormat format;
    std::vector<unsigned char> bytes;
    std::size_t sample_count;
  };
  std::vector<std::shared_ptr<StreamEntry>> streams_of(const std::string& id, bool playing_only) const;
  void deliver_in_transit(const std::string& id);

  mutable std::mutex mutex_;
  std::vector<FakeInput> inputs_;
  std::optional<std::string> default_id_;
  std::optional<std::string> enumeration_error_;
  std::map<std::string, std::string> config_errors_;
  std::map<std::string, std::string> build_errors_;
  std::map<std::string, int> play_failures_;
  std::map<std::string, std::vector<HeldBuffer>> in_transit_;
  std::map<std::string, int> builds_;
  std::vector<std::weak_ptr<StreamEntry>> streams_;
  bool output_muted_ = false;
  std::optional<std::string> mute_error_;
  int mute_writes_ = 0;
};

// A described endpoint for tests: id, friendly name, interface kind.
InputEndpoint fake_endpoint(std::string id, std::string friendly_name, InterfaceKind kind,
                            std::string interface_name = {}, bool virtual_device = false);

}  // namespace orvane::audio
