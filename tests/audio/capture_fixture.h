#pragma once
// A capture thread on the fake host with a recording application.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/capture/audio_thread.h"
#include "audio/host/fake_audio_host.h"
#include "fake_audio_app.h"
#include "support/eventually.h"

namespace orvane::audio::test {

inline FakeInput fake_input(std::string id, std::string name, InterfaceKind kind, InputConfig config = {}) {
  return FakeInput{fake_endpoint(std::move(id), std::move(name), kind), config};
}

using orvane::test::eventually;

struct CaptureFixture : ::testing::Test {
  CaptureFixture() {
    host->add_input(fake_input("usb", "USB Mic", InterfaceKind::Usb, InputConfig{2, 44100, SampleFormat::F32}));
    host->add_input(fake_input("hda", "Internal Mic", InterfaceKind::BuiltIn, InputConfig{1, 48000, SampleFormat::I16}));
    host->set_default_input("hda");
    // Watchdogs of these tests never reach their marks; keep them from sleeping for real.
    context.watchdog.sleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
  }

  std::unique_ptr<AudioThread> spawn(std::optional<std::string> selection = std::nullopt) {
    auto thread = spawn_audio_thread(context, std::move(selection));
    EXPECT_TRUE(thread) << thread.error();
    return std::move(*thread);
  }

  // A stereo buffer of 441 frames (10 ms at 44.1 kHz) with the same value in both channels.
  static std::vector<float> stereo_buffer(float value) { return std::vector<float>(882, value); }

  std::shared_ptr<FakeAudioHost> host = std::make_shared<FakeAudioHost>();
  std::shared_ptr<FakeAudioApp> app = std::make_shared<FakeAudioApp>();
  CaptureContext context{host, std::make_shared<DeviceCache>(), app, &core::system_clock(), {}};
};

}  // namespace orvane::audio::test
