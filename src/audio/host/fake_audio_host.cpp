#include "audio/host/fake_audio_host.h"

#include <algorithm>
#include <utility>

namespace orvane::audio {

class FakeAudioHost::Stream : public InputStream {
 public:
  Stream(FakeAudioHost& host, std::shared_ptr<StreamEntry> entry) : host_(host), entry_(std::move(entry)) {}

  Result<void> play() override {
    {
      std::lock_guard lock(host_.mutex_);
      auto& failures = host_.play_failures_[entry_->input_id];
      if (failures > 0) {
        --failures;
        return fail("stream play failed");
      }
      entry_->playing = true;
    }
    // Before the start is answered, as a layer that has already begun sending.
    host_.deliver_in_transit(entry_->input_id);
    return {};
  }

  Result<void> deliver_captured() override {
    host_.deliver_in_transit(entry_->input_id);
    return {};
  }

  Result<void> pause() override {
    std::lock_guard lock(host_.mutex_);
    entry_->playing = false;
    return {};
  }

 private:
  FakeAudioHost& host_;
  std::shared_ptr<StreamEntry> entry_;
};

void FakeAudioHost::add_input(FakeInput input) {
  std::lock_guard lock(mutex_);
  inputs_.push_back(std::move(input));
}

void FakeAudioHost::remove_input(const std::string& id) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(inputs_, [&](const FakeInput& input) { return input.endpoint.id == id; });
    if (default_id_ == id) default_id_.reset();
  }
  raise_error(id, StreamError{StreamErrorKind::DeviceNotAvailable, "The requested device is no longer available."});
}

void FakeAudioHost::set_default_input(std::optional<std::string> id) {
  std::lock_guard lock(mutex_);
  default_id_ = std::move(id);
}

void FakeAudioHost::fail_enumeration(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  enumeration_error_ = std::move(error);
}

namespace {
void set_or_clear(std::map<std::string, std::string>& errors, const std::string& id,
                  std::optional<std::string> error) {
  if (error) {
    errors[id] = std::move(*error);
  } else {
    errors.erase(id);
  }
}
}  // namespace

void FakeAudioHost::fail_config(const std::string& id, std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  set_or_clear(config_errors_, id, std::move(error));
}

void FakeAudioHost::fail_build(const std::string& id, std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  set_or_clear(build_errors_, id, std::move(error));
}

void FakeAudioHost::fail_play(const std::string& id, int count) {
  std::lock_guard lock(mutex_);
  play_failures_[id] = count;
}

std::vector<std::shared_ptr<FakeAudioHost::StreamEntry>> FakeAudioHost::streams_of(const std::string& id,
                                                                                    bool playing_only) const {
  std::vector<std::shared_ptr<StreamEntry>> found;
  for (const auto& weak : streams_) {
    auto entry = weak.lock();
    if (entry && entry->input_id == id && (!playing_only || entry->playing)) found.push_back(entry);
  }
  return found;
}

int FakeAudioHost::feed(const std::string& id, const InputBuffer& buffer) {
  std::vector<std::shared_ptr<StreamEntry>> targets;
  {
    std::lock_guard lock(mutex_);
    targets = streams_of(id, true);
  }
  for (const auto& entry : targets) entry->on_data(buffer);
  return static_cast<int>(targets.size());
}

void FakeAudioHost::deliver_in_transit(const std::string& id) {
  std::vector<HeldBuffer> held;
  {
    std::lock_guard lock(mutex_);
    held = std::exchange(in_transit_[id], {});
  }
  for (const auto& buffer : held) feed(id, InputBuffer{buffer.format, buffer.bytes.data(), buffer.sample_count});
}

void FakeAudioHost::raise_error(const std::string& id, const StreamError& error) {
  std::vector<std::shared_ptr<StreamEntry>> targets;
  {
    std::lock_guard lock(mutex_);
    targets = streams_of(id, false);
  }
  for (const auto& entry : targets) entry->on_error(error);
}

int FakeAudioHost::open_streams(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(streams_of(id, false).size());
}

int FakeAudioHost::playing_streams(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(streams_of(id, true).size());
}

int FakeAudioHost::builds(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto found = builds_.find(id);
  return found == builds_.end() ? 0 : found->second;
}

void FakeAudioHost::set_output_muted(bool muted) {
  std::lock_guard lock(mutex_);
  output_muted_ = muted;
}

bool FakeAudioHost::output_muted() const {
  std::lock_guard lock(mutex_);
  return output_muted_;
}

void FakeAudioHost::fail_output_mute(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  mute_error_ = std::move(error);
}

int FakeAudioHost::mute_writes() const {
  std::lock_guard lock(mutex_);
  return mute_writes_;
}

Result<std::vector<InputEndpoint>> FakeAudioHost::input_endpoints() {
  std::lock_guard lock(mutex_);
  if (enumeration_error_) return fail(*enumeration_error_);
  std::vector<InputEndpoint> endpoints;
  for (const auto& input : inputs_) endpoints.push_back(input.endpoint);
  return endpoints;
}

std::optional<InputEndpoint> FakeAudioHost::default_input() {
  std::lock_guard lock(mutex_);
  if (!default_id_) return std::nullopt;
  for (const auto& input : inputs_) {
    if (input.endpoint.id == default_id_) return input.endpoint;
  }
  return std::nullopt;
}

Result<InputConfig> FakeAudioHost::default_input_config(const InputEndpoint& endpoint) {
  std::lock_guard lock(mutex_);
  const std::string id = endpoint.id.value_or("");
  if (auto error = config_errors_.find(id); error != config_errors_.end()) return fail(error->second);
  for (const auto& input : inputs_) {
    if (input.endpoint.id == endpoint.id) return input.config;
  }
  return fail("The requested device is no longer available.");
}

Result<std::unique_ptr<InputStream>> FakeAudioHost::build_input_stream(const InputEndpoint& endpoint,
                                                                       const InputConfig&, InputDataCallback on_data,
                                                                       InputErrorCallback on_error) {
  std::lock_guard lock(mutex_);
  const std::string id = endpoint.id.value_or("");
  ++builds_[id];
  if (auto error = build_errors_.find(id); error != build_errors_.end()) return fail(error->second);
  auto entry = std::make_shared<StreamEntry>(StreamEntry{id, false, std::move(on_data), std::move(on_error)});
  std::erase_if(streams_, [](const auto& weak) { return weak.expired(); });
  streams_.push_back(entry);
  return std::make_unique<Stream>(*this, std::move(entry));
}

Result<bool> FakeAudioHost::default_output_muted() {
  std::lock_guard lock(mutex_);
  if (mute_error_) return fail(*mute_error_);
  return output_muted_;
}

Result<void> FakeAudioHost::set_default_output_muted(bool muted) {
  std::lock_guard lock(mutex_);
  if (mute_error_) return fail(*mute_error_);
  ++mute_writes_;
  output_muted_ = muted;
  return {};
}

InputEndpoint fake_endpoint(std::string id, std::string friendly_name, InterfaceKind kind, std::string interface_name,
                            bool virtual_device) {
  EndpointDescription description;
  description.friendly_name = friendly_name;
  description.description = friendly_name;
  description.interface_name = std::move(interface_name);
  description.interface_kind = kind;
  description.virtual_device = virtual_device;
  return InputEndpoint{id, std::move(friendly_name), std::move(description)};
}

}  // namespace orvane::audio
