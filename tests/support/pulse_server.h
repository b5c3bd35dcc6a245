#pragma once
// A private PulseAudio server for tests that capture real audio: a null
// sink "spk" and a virtual microphone "mic" (the default source) that hears
// whatever is played into "spk". Sets PULSE_SERVER for the process while it
// runs, so this process and the programs it starts talk to it.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orvane::test {

// The virtual microphone as PulseAudio describes it (the device name capture uses).
inline constexpr std::string_view kVirtualMicName = "Virtual Source mic on Monitor of Null Output";

class PulseServer {
 public:
  // Check ready() before use; a server that did not come up leaves it false.
  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool ready() const { return ready_; }
  // "unix:<socket>", the value of PULSE_SERVER.
  const std::string& address() const { return address_; }

  // A WAV file of `sentence` spoken by espeak-ng, in the server's folder.
  std::filesystem::path speech_file(const std::string& sentence, const std::string& file_name = "speech.wav") const;
  // Plays a WAV file into "spk" (heard on "mic"); returns when playback is done.
  bool play(const std::filesystem::path& wav) const;
  // The command line of a player that plays a WAV file into "spk" while it
  // runs, for a program the test starts and ends itself.
  std::vector<std::string> player(const std::filesystem::path& wav) const;

 private:
  TempDir dir_;
  std::string address_;
  pid_t server_ = -1;
  bool ready_ = false;
};

// Runs a shell command; its standard output and error together.
std::string run_command(const std::string& command);

}  // namespace orvane::test
