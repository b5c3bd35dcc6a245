/*
 * Lists PulseAudio sources, captures from them, and reads or sets the default sink's mute, turning
 * libpulse's asynchronous calls into blocking ones. A caller takes the loop lock, starts an
 * operation with a query struct on its own stack, then sleeps until a callback on the loop thread
 * fills the struct and signals. Captured audio takes another path: the loop thread reads it and
 * hands it straight to the stream's data callback, with the loop lock held. The host and its
 * streams share one connection object, which the last of them to go destroys.
 */
#include "audio/host/pulse_audio_host.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string_view>

namespace orvane::audio {
namespace {

// One connection to the server: the threaded main loop and its context.
// Every libpulse call happens with the loop locked.
class PulseConnection {
 public:
  // Starts the loop thread but contacts no server; that waits for the first ensure_ready().
  PulseConnection() : loop_(pa_threaded_mainloop_new()) {
    pa_threaded_mainloop_set_name(loop_, "pulse-audio");
    pa_threaded_mainloop_start(loop_);
  }

  // The loop must stop first, and the caller must not hold its lock, because stopping waits for
  // the loop thread to end. After that no callback can run, so the context is released without
  // locking.
  ~PulseConnection() {
    pa_threaded_mainloop_stop(loop_);
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
  }

  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* context() const { return context_; }

  void lock() { pa_threaded_mainloop_lock(loop_); }
  void unlock() { pa_threaded_mainloop_unlock(loop_); }
  // Gives up the loop lock while asleep and holds it again on return. Any signal wakes it,
  // whichever operation sent it, so callers re-check their own condition in a loop.
  void wait() { pa_threaded_mainloop_wait(loop_); }
  void signal() { pa_threaded_mainloop_signal(loop_, 0); }

  // Reads the context's latest error code, so call it with the loop locked and before another
  // libpulse call can replace that code.
  std::string last_error() const {
    return context_ ? pa_strerror(pa_context_errno(context_)) : std::string("Not connected to PulseAudio");
  }

  // With the loop locked: a ready context, connecting (again) when needed.
  Result<void> ensure_ready() {
    // A context that has failed or was terminated cannot be connected again, so anything other
    // than a ready one is dropped and replaced below.
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) return {};
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Orvane");
    // Set before connecting, so that each state change wakes the loop further down; without it the
    // wait would not end.
    pa_context_set_state_callback(
        context_, [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->signal(); }, this);
    // With NOAUTOSPAWN a missing server is reported as a failure instead of being started by the
    // client library.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return fail("Failed to connect to PulseAudio: " + last_error());
    }
    while (true) {
      const auto state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return {};
      if (!PA_CONTEXT_IS_GOOD(state)) return fail("Failed to connect to PulseAudio: " + last_error());
      wait();
    }
  }

  // With the loop locked: waits for an operation to finish.
  void run(pa_operation* operation) {
    // A null operation means the request could not be sent. No callback runs then, so a
    // SuccessQuery or SinkMuteQuery keeps its starting value, which callers read as failure.
    if (!operation) return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) wait();
    pa_operation_unref(operation);
  }

 private:
  pa_threaded_mainloop* loop_;
  pa_context* context_ = nullptr;
};

// Holds the loop lock for a scope, so that the many early returns below release it too. It must
// not outlive the connection it refers to.
class LoopLock {
 public:
  explicit LoopLock(PulseConnection& connection) : connection_(connection) { connection_.lock(); }
  ~LoopLock() { connection_.unlock(); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  PulseConnection& connection_;
};

// A missing key gives an empty string, so callers can compare the result without a null check.
std::string property(const pa_proplist* properties, const char* key) {
  const char* value = pa_proplist_gets(properties, key);
  return value ? value : "";
}

// The order of the tests decides. A monitor is virtual whatever its bus, and the form factor
// counts only when no bus matched: an internal microphone on "pci" gives Pci, while one with no
// known bus gives BuiltIn.
InterfaceKind interface_kind(const pa_source_info& info) {
  if (info.monitor_of_sink != PA_INVALID_INDEX) return InterfaceKind::Virtual;
  const std::string bus = property(info.proplist, "device.bus");
  if (property(info.proplist, "device.api") == "bluez" || bus == "bluetooth") return InterfaceKind::Bluetooth;
  if (bus == "usb") return InterfaceKind::Usb;
  if (bus == "pci") return InterfaceKind::Pci;
  if (bus == "firewire" || bus == "ieee1394") return InterfaceKind::FireWire;
  if (bus == "thunderbolt") return InterfaceKind::Thunderbolt;
  const std::string form_factor = property(info.proplist, "device.form_factor");
  if (form_factor == "internal") return InterfaceKind::BuiltIn;
  return InterfaceKind::Unknown;
}

struct SourceRecord {
  InputEndpoint endpoint;
  InputConfig config;
};

// Copies all it needs, because libpulse keeps the info and its strings valid only during the
// callback.
SourceRecord to_record(const pa_source_info& info) {
  EndpointDescription description;
  description.friendly_name = info.description ? info.description : "";
  description.description = property(info.proplist, "device.description");
  description.interface_name = property(info.proplist, "device.product.name");
  // The ALSA card name stands in when the source has no product name.
  if (description.interface_name.empty()) description.interface_name = property(info.proplist, "alsa.card_name");
  description.interface_kind = interface_kind(info);
  description.virtual_device = (info.flags & PA_SOURCE_HARDWARE) == 0;
  description.enumerator_name = property(info.proplist, "device.bus");
  // Upper-cases the bus name, so "usb" becomes "USB". The unsigned char parameter matters, as
  // toupper is undefined for negative values.
  std::transform(description.enumerator_name.begin(), description.enumerator_name.end(),
                 description.enumerator_name.begin(), [](unsigned char c) { return std::toupper(c); });
  InputConfig config;
  config.channels = info.sample_spec.channels;
  config.sample_rate = info.sample_spec.rate;
  // The server converts any format; 16-bit sources stay 16-bit, the rest arrive as floats.
  config.format = info.sample_spec.format == PA_SAMPLE_S16LE ? SampleFormat::I16 : SampleFormat::F32;
  return SourceRecord{InputEndpoint{info.name, info.name, std::move(description)}, config};
}

struct SourceQuery {
  PulseConnection* connection;
  std::vector<SourceRecord> records;
};

struct ServerQuery {
  PulseConnection* connection;
  std::string default_source;
  std::string default_sink;
};

// `muted` stays empty until the server describes the sink, which keeps "not muted" apart from "no
// answer".
struct SinkMuteQuery {
  PulseConnection* connection;
  std::optional<bool> muted;
};

struct SuccessQuery {
  PulseConnection* connection;
  bool success = false;
};

// The completion callback of an operation that only succeeds or fails; `data` is its SuccessQuery.
template <class Object>
void note_success(Object*, int success, void* data) {
  auto* query = static_cast<SuccessQuery*>(data);
  query->success = success != 0;
  // Wakes the caller asleep in run(); the query lives on that caller's stack and stays valid
  // because run() has not returned yet.
  query->connection->signal();
}

// A recording stream that starts paused. Its callbacks run on the loop thread, while play(),
// pause() and deliver_captured() sleep until that thread answers, so those three must not be
// called from inside a callback.
class PulseInputStream : public InputStream {
 public:
  PulseInputStream(std::shared_ptr<PulseConnection> connection, InputDataCallback on_data, InputErrorCallback on_error,
                   SampleFormat format)
      : connection_(std::move(connection)), on_data_(std::move(on_data)), on_error_(std::move(on_error)),
        format_(format) {}

  // Clears the callbacks under the lock before disconnecting, so the loop thread cannot call into
  // an object that is going away. The lock is released before the members are destroyed, which
  // lets this stream be the last owner of the connection.
  ~PulseInputStream() override {
    LoopLock lock(*connection_);
    // Null when connect() was not reached or could not create the stream.
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }

  // With the loop locked.
  Result<void> connect(const std::string& source, const InputConfig& config) {
    pa_sample_spec sample_format{};
    sample_format.format = format_ == SampleFormat::I16 ? PA_SAMPLE_S16LE : PA_SAMPLE_FLOAT32LE;
    sample_format.channels = static_cast<std::uint8_t>(config.channels);
    sample_format.rate = config.sample_rate;
    // From here on the destructor owns the cleanup, so the failure returns below leave the stream
    // as it is.
    stream_ = pa_stream_new(connection_->context(), "Orvane capture", &sample_format, nullptr);
    if (!stream_) return fail(connection_->last_error());
    pa_stream_set_state_callback(stream_, &PulseInputStream::on_state, this);
    pa_stream_set_read_callback(stream_, &PulseInputStream::on_read, this);
    pa_stream_set_overflow_callback(stream_, &PulseInputStream::on_overflow, this);
    pa_buffer_attr attributes{};
    // The largest value leaves the maximum buffer length to the server.
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    // At 48 kHz, 10 ms is 480 frames: 960 bytes for 16-bit mono, 3840 for stereo floats.
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10'000, &sample_format));  // 10 ms buffers
    // START_CORKED holds audio back until play(); ADJUST_LATENCY lets the server tune the source's
    // latency towards the fragment size.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, source.c_str(), &attributes, flags) < 0) return fail(connection_->last_error());
    // on_state signals each change, and the wait releases the lock so that the loop thread can
    // make progress.
    while (true) {
      const auto state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY) break;
      if (!PA_STREAM_IS_GOOD(state)) return fail(connection_->last_error());
      connection_->wait();
    }
    // From now on on_state reports a failure through the error callback; before this, connect()
    // returns it, so the caller hears of it once.
    ready_ = true;
    return {};
  }

  // Both directions go through cork(), which returns only after the server has acknowledged the
  // change.
  Result<void> play() override { return cork(false); }
  Result<void> pause() override { return cork(true); }

  // The server answers on the same connection after the audio it had sent,
  // and the loop hands that audio to the read callback before the answer.
  Result<void> deliver_captured() override {
    LoopLock lock(*connection_);
    // stream_ is not null here, because build_input_stream hands out only streams whose connect()
    // succeeded.
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return fail("The stream is no longer available");
    SuccessQuery query{connection_.get(), false};
    // The timing values are not used; the request serves as a round trip to the server.
    connection_->run(pa_stream_update_timing_info(stream_, &note_success<pa_stream>, &query));
    if (!query.success) return fail(connection_->last_error());
    return {};
  }

 private:
  Result<void> cork(bool paused) {
    LoopLock lock(*connection_);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return fail("The stream is no longer available");
    SuccessQuery query{connection_.get(), false};
    connection_->run(pa_stream_cork(stream_, paused ? 1 : 0, &note_success<pa_stream>, &query));
    if (!query.success) return fail(connection_->last_error());
    return {};
  }

  static void on_state(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseInputStream*>(data);
    // Signals before any check, because connect() waits for every state change, including those
    // before the stream is ready.
    self->connection_->signal();
    if (!self->ready_ || pa_stream_get_state(stream) != PA_STREAM_FAILED) return;
    // DONT_MOVE: the stream is killed when its source goes away.
    const int error = pa_context_errno(pa_stream_get_context(stream));
    // When the connection itself is gone the fault is the backend's; with a live connection, a
    // failed stream is taken as a lost device.
    const bool context_lost = !PA_CONTEXT_IS_GOOD(pa_context_get_state(pa_stream_get_context(stream)));
    const auto kind = context_lost ? StreamErrorKind::Backend : StreamErrorKind::DeviceNotAvailable;
    // With no error code recorded, the text for a missing entity is used instead of the one for
    // success.
    self->on_error_(StreamError{kind, pa_strerror(error ? error : PA_ERR_NOENTITY)});
  }

  static void on_overflow(pa_stream*, void* data) {
    static_cast<PulseInputStream*>(data)->on_error_(StreamError{StreamErrorKind::BufferUnderrun, "buffer overrun"});
  }

  static void on_read(pa_stream* stream, std::size_t, void* data) {
    auto* self = static_cast<PulseInputStream*>(data);
    const void* bytes = nullptr;
    std::size_t length = 0;
    // Drains all that is readable, since one read notification can cover several fragments.
    while (pa_stream_readable_size(stream) > 0) {
      // A zero length means the buffer is empty, and then there is no fragment to drop.
      if (pa_stream_peek(stream, &bytes, &length) < 0 || length == 0) return;
      if (bytes) {  // a null pointer marks a hole in the stream: nothing to deliver
        // The count is in samples across all channels, not frames: 960 bytes of 16-bit audio are
        // 480 samples, in stereo as in mono.
        const std::size_t sample_size = self->format_ == SampleFormat::I16 ? 2 : 4;
        self->on_data_(InputBuffer{self->format_, bytes, length / sample_size});
      }
      // Releases the peeked fragment, holes included; without it the next peek would return the
      // same one. The bytes passed to on_data_ are valid only until here.
      pa_stream_drop(stream);
    }
  }

  std::shared_ptr<PulseConnection> connection_;
  InputDataCallback on_data_;
  InputErrorCallback on_error_;
  SampleFormat format_;
  pa_stream* stream_ = nullptr;
  bool ready_ = false;
};

// Caches no device data: every call asks the server again, so results follow devices that come and
// go. Each call blocks until the answer arrives.
class PulseAudioHost : public AudioHost {
 public:
  Result<std::vector<InputEndpoint>> input_endpoints() override {
    auto records = sources();
    if (!records) return std::unexpected(records.error());
    std::vector<InputEndpoint> endpoints;
    for (auto& record : *records) endpoints.push_back(std::move(record.endpoint));
    return endpoints;
  }

  std::optional<InputEndpoint> default_input() override {
    auto server = server_info();
    if (!server || server->default_source.empty()) return std::nullopt;
    auto records = sources();
    if (!records) return std::nullopt;
    for (auto& record : *records) {
      // The server names its default source separately from the list, so a name that is not listed
      // ends as "no default".
      if (record.endpoint.id == server->default_source) return std::move(record.endpoint);
    }
    return std::nullopt;
  }

  Result<InputConfig> default_input_config(const InputEndpoint& endpoint) override {
    auto records = sources();
    if (!records) return std::unexpected(records.error());
    for (const auto& record : *records) {
      if (record.endpoint.id == endpoint.id) return record.config;
    }
    return fail("The requested device is no longer available");
  }

  Result<std::unique_ptr<InputStream>> build_input_stream(const InputEndpoint& endpoint, const InputConfig& config,
                                                          InputDataCallback on_data,
                                                          InputErrorCallback on_error) override {
    // These are the two formats that connect() can request and on_read can measure.
    if (config.format != SampleFormat::I16 && config.format != SampleFormat::F32) {
      return fail(std::string("Unsupported sample format: ") + std::string(sample_format_name(config.format)));
    }
    auto stream =
        std::make_unique<PulseInputStream>(connection_, std::move(on_data), std::move(on_error), config.format);
    {
      // The stream is declared outside this scope, so on a failed return the lock is released
      // before the stream's destructor takes it again.
      LoopLock lock(*connection_);
      if (auto ready = connection_->ensure_ready(); !ready) return std::unexpected(ready.error());
      if (auto connected = stream->connect(endpoint.id.value_or(""), config); !connected) {
        return std::unexpected(connected.error());
      }
    }
    return stream;
  }

  Result<bool> default_output_muted() override {
    // server_info() also makes the context ready and releases the lock before returning, so the
    // lock is taken anew below.
    auto server = server_info();
    if (!server) return std::unexpected(server.error());
    if (server->default_sink.empty()) return fail("No default output device");
    LoopLock lock(*connection_);
    SinkMuteQuery query{connection_.get(), std::nullopt};
    connection_->run(pa_context_get_sink_info_by_name(
        connection_->context(), server->default_sink.c_str(),
        [](pa_context*, const pa_sink_info* info, int, void* data) {
          auto* q = static_cast<SinkMuteQuery*>(data);
          // The callback runs once for the sink and once more without info to end the list; the
          // second run must not overwrite the value.
          if (info) q->muted = info->mute != 0;
          q->connection->signal();
        },
        &query));
    if (!query.muted) return fail("Failed to read the output mute state: " + connection_->last_error());
    return *query.muted;
  }

  Result<void> set_default_output_muted(bool muted) override {
    auto server = server_info();
    if (!server) return std::unexpected(server.error());
    if (server->default_sink.empty()) return fail("No default output device");
    LoopLock lock(*connection_);
    SuccessQuery query{connection_.get(), false};
    connection_->run(pa_context_set_sink_mute_by_name(connection_->context(), server->default_sink.c_str(),
                                                      muted ? 1 : 0, &note_success<pa_context>, &query));
    if (!query.success) return fail("Failed to set the output mute state: " + connection_->last_error());
    return {};
  }

 private:
  // Collects all sources in one blocking query. The server sends them one by one, with `eol` 0 for
  // an entry, positive at the end and negative on an error.
  Result<std::vector<SourceRecord>> sources() {
    LoopLock lock(*connection_);
    if (auto ready = connection_->ensure_ready(); !ready) return std::unexpected(ready.error());
    SourceQuery query{connection_.get(), {}};
    bool failed = false;
    struct Context {
      SourceQuery* query;
      bool* failed;
    } context{&query, &failed};
    connection_->run(pa_context_get_source_info_list(
        connection_->context(),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
          auto* c = static_cast<Context*>(data);
          if (eol < 0) *c->failed = true;
          if (info && eol == 0) c->query->records.push_back(to_record(*info));
          // Wakes the caller only at the end of the list or on an error, since single entries do
          // not finish the operation.
          if (eol != 0) c->query->connection->signal();
        },
        &context));
    if (failed) return fail("Failed to list input devices: " + connection_->last_error());
    return std::move(query.records);
  }

  // Fetches both default names in one request; a name the server does not give becomes an empty
  // string, which callers treat as "no default".
  Result<ServerQuery> server_info() {
    LoopLock lock(*connection_);
    if (auto ready = connection_->ensure_ready(); !ready) return std::unexpected(ready.error());
    ServerQuery query{connection_.get(), {}, {}};
    connection_->run(pa_context_get_server_info(
        connection_->context(),
        [](pa_context*, const pa_server_info* info, void* data) {
          auto* q = static_cast<ServerQuery*>(data);
          if (info) {
            q->default_source = info->default_source_name ? info->default_source_name : "";
            q->default_sink = info->default_sink_name ? info->default_sink_name : "";
          }
          q->connection->signal();
        },
        &query));
    return query;
  }

  // Shared with each stream, so a stream may outlive the host and still have a running loop.
  std::shared_ptr<PulseConnection> connection_ = std::make_shared<PulseConnection>();
};

}  // namespace

std::shared_ptr<AudioHost> make_pulse_audio_host() { return std::make_shared<PulseAudioHost>(); }

}  // namespace orvane::audio
