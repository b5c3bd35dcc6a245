/*
 * Stands in for the desktop's services with plain member state, so a test can script an answer,
 * run the code and look at what was asked. A scripted error stays in force until it is set again,
 * with nullopt clearing it, and it is checked before state changes, so a failed call leaves the
 * fake as it was. The opener, autostart and single-instance fakes lock a mutex around their state;
 * the tray fake has none and must be used from one thread at a time.
 */
#pragma once
// In-memory opener, autostart entry, tray and single instance for tests.
// Each records what it was asked and can be told to fail.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/command_access.h"
#include "platform/opener.h"
#include "platform/single_instance.h"
#include "platform/tray.h"

namespace orvane::platform::fake {

class FakeOpener final : public Opener {
 public:
  Result<void> open_url(std::string_view url) override {
    // The scope check comes first, so a URL it rejects returns that error and does not appear in
    // opened().
    if (auto scope = check_opener_url_scope(url); !scope) return scope;
    return record("url " + std::string(url));
  }
  Result<void> open_path(const std::filesystem::path& path) override { return record("path " + path.string()); }
  Result<void> reveal(const std::filesystem::path& path) override { return record("reveal " + path.string()); }

  void fail_with(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
  }
  // "url https://...", "path /home/...", "reveal /home/..."
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  // Refused requests are not logged: the scripted error returns before the push, so opened() lists
  // successes only.
  Result<void> record(std::string entry) {
    std::lock_guard lock(mutex_);
    if (error_) return fail(*error_);
    opened_.push_back(std::move(entry));
    return {};
  }
  mutable std::mutex mutex_;
  std::optional<std::string> error_;
  std::vector<std::string> opened_;
};

// The whole autostart entry is one optional command line: present means enabled, empty means
// disabled.
class FakeAutostart final : public Autostart {
 public:
  explicit FakeAutostart(std::string executable = "/usr/bin/orvane") : executable_(std::move(executable)) {}

  Result<bool> is_enabled() override {
    std::lock_guard lock(mutex_);
    return command_line_.has_value();
  }
  // Goes through write_command_line(), so fail_writes() makes this fail too. With the default
  // executable the entry becomes "/usr/bin/orvane --autostart".
  Result<void> enable() override { return write_command_line(executable_ + " --autostart"); }
  Result<void> disable() override {
    std::lock_guard lock(mutex_);
    command_line_.reset();
    return {};
  }
  // No entry is a success holding nullopt; an error comes back only after fail_reads().
  Result<std::optional<std::string>> read_command_line() override {
    std::lock_guard lock(mutex_);
    if (read_error_) return fail(*read_error_);
    return command_line_;
  }
  Result<void> write_command_line(const std::string& command_line) override {
    std::lock_guard lock(mutex_);
    if (write_error_) return fail(*write_error_);
    command_line_ = command_line;
    return {};
  }

  void fail_reads(std::optional<std::string> error) { std::lock_guard lock(mutex_); read_error_ = std::move(error); }
  void fail_writes(std::optional<std::string> error) { std::lock_guard lock(mutex_); write_error_ = std::move(error); }

 private:
  std::mutex mutex_;
  std::string executable_;
  std::optional<std::string> command_line_;
  std::optional<std::string> read_error_, write_error_;
};

class FakeTray final : public Tray {
 public:
  // A second create() replaces both icon and handler; a failing one keeps the earlier pair.
  Result<void> create(const TrayIconSpec& definition, TrayEventHandler handler) override {
    if (error_) return fail(*error_);
    spec_ = definition;
    handler_ = std::move(handler);
    return {};
  }
  Result<void> set_tooltip(const std::string& tooltip) override {
    // The tooltip lives in the spec, so create() must have succeeded first and remove() must not
    // have followed.
    if (!spec_) return fail("the tray icon does not exist");
    spec_->tooltip = tooltip;
    return {};
  }
  void remove() override {
    spec_.reset();
    handler_ = nullptr;
  }

  void fail_with(std::optional<std::string> error) { error_ = std::move(error); }
  // Returns a reference to the live state, not a copy: a later create(), set_tooltip() or remove()
  // shows through it.
  const std::optional<TrayIconSpec>& icon() const { return spec_; }
  // Delivers an event as a click on the icon would.
  void click(const TrayEvent& event) {
    // After remove(), or before create(), there is no handler and the click is dropped.
    if (handler_) handler_(event);
  }

 private:
  std::optional<std::string> error_;
  std::optional<TrayIconSpec> spec_;
  TrayEventHandler handler_;
};

// The first acquire() is primary; later ones in the same fake are forwarded to it.
class FakeSingleInstance final : public SingleInstance {
 public:
  Result<InstanceRole> acquire(const InstanceLaunch& launch, SecondInstanceHandler on_second_instance) override {
    std::unique_lock lock(mutex_);
    if (!running_) {
      running_ = true;
      handler_ = std::move(on_second_instance);
      return InstanceRole::primary;
    }
    // Only the first caller's handler is kept; the one passed by a later caller is ignored. The
    // handler is copied and the lock released before the call, so it may call acquire() again
    // without deadlocking.
    auto handler = handler_;
    lock.unlock();
    if (handler) handler(launch);
    return InstanceRole::forwarded;
  }

 private:
  std::mutex mutex_;
  bool running_ = false;
  SecondInstanceHandler handler_;
};

}  // namespace orvane::platform::fake
