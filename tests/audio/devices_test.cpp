// Device names, classification, the selector's list, automatic choice and resolution on the fake host.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "audio/devices/device_list.h"
#include "audio/devices/device_names.h"
#include "audio/devices/resolution.h"
#include "audio/devices/siphash.h"
#include "audio/host/fake_audio_host.h"
#include "fake_audio_app.h"

namespace orvane::audio {
namespace {

// Builds one host input. The id is what topology hashes and the host's default refer to, while the
// name is what saved selections are matched against. Without an adapter name the shown device name
// comes from the endpoint itself.
FakeInput input(std::string id, std::string name, InterfaceKind kind, std::string adapter = {},
                InputConfig config = {}) {
  return FakeInput{fake_endpoint(std::move(id), std::move(name), kind, std::move(adapter)), config};
}

TEST(DeviceNames, FallBackInTheirOrder) {
  // An endpoint with no description still has a usable identifier, "hw:3", but its two names fall
  // back to different placeholders and its score is the neutral 30.
  InputEndpoint undescribed{std::nullopt, std::string("hw:3"), std::nullopt};
  EXPECT_EQ(input_device_identifier(undescribed), "hw:3");
  EXPECT_EQ(input_device_description_name(undescribed), "unknown");
  EXPECT_EQ(input_device_display_name(undescribed), "Unknown Device");
  EXPECT_EQ(classify_input_device(undescribed), (DeviceTypeScore{"unknown", 30}));

  // With only a description text to go on, both names return it. Once interface_name is set, the
  // display name switches to "Yeti", so the interface name ranks first.
  InputEndpoint described = fake_endpoint("src.1", "", InterfaceKind::Usb, "");
  described.description->description = "Desk Mic";
  EXPECT_EQ(input_device_description_name(described), "Desk Mic");
  EXPECT_EQ(input_device_display_name(described), "Desk Mic");
  described.description->interface_name = "Yeti";
  EXPECT_EQ(input_device_display_name(described), "Yeti");
  // An endpoint with nothing set gives an empty identifier, not a placeholder text.
  EXPECT_EQ(input_device_identifier(InputEndpoint{}), "");
}

TEST(DeviceNames, ClassificationTable) {
  struct Case {
    InterfaceKind kind;
    bool virtual_device;
    std::string enumerator;
    DeviceTypeScore expected;
  };
  // A known interface kind decides alone. For Unknown the enumerator is looked at: "BthHfEnum"
  // means bluetooth and "hdaudio" means built_in. "PCI" settles nothing, so the virtual flag
  // decides between 5 and 30. An unknown device (30) therefore outranks Bluetooth (10) but not a
  // built-in one (50).
  const std::vector<Case> cases{
      {InterfaceKind::Usb, false, "", {"usb", 100}},
      {InterfaceKind::Thunderbolt, false, "", {"thunderbolt", 90}},
      {InterfaceKind::BuiltIn, false, "", {"built_in", 50}},
      {InterfaceKind::Bluetooth, false, "", {"bluetooth", 10}},
      {InterfaceKind::DisplayPort, false, "", {"display_port", 5}},
      {InterfaceKind::Unknown, false, "BthHfEnum", {"bluetooth", 10}},
      {InterfaceKind::Unknown, false, "hdaudio", {"built_in", 50}},
      {InterfaceKind::Unknown, true, "PCI", {"virtual", 5}},
      {InterfaceKind::Unknown, false, "PCI", {"unknown", 30}},
  };
  for (const auto& c : cases) {
    InputEndpoint endpoint = fake_endpoint("id", "name", c.kind, "", c.virtual_device);
    endpoint.description->enumerator_name = c.enumerator;
    EXPECT_EQ(classify_input_device(endpoint), c.expected) << c.enumerator << " " << static_cast<int>(c.kind);
  }
  EXPECT_TRUE(is_bluetooth_input_device(fake_endpoint("bt", "Headset", InterfaceKind::Bluetooth)));
}

TEST(SipHash13, MatchesReferenceVectors) {
  // SipHash-1-3 with zero keys over the empty input and over "\xFF" (one empty text).
  EXPECT_EQ(SipHasher13().finish(), 0xd1fba762150c532cULL);
  SipHasher13 one_text;
  // Writing an empty text still feeds one 0xFF byte to the hash, so even an empty identifier
  // changes the result.
  one_text.write_str("");
  SipHasher13 same_bytes;
  same_bytes.write("\xFF");
  EXPECT_EQ(one_text.finish(), same_bytes.finish());
  EXPECT_EQ(one_text.finish(), 0x30406ea523c53defULL);
  // Sorted identifiers, each followed by 0xFF, across several 8-byte blocks.
  EXPECT_EQ(topology_hash_of({"null.monitor", "alsa_input.usb"}), 0xc5056b1f74df7209ULL);
  // The end byte keeps identifiers apart: {"ab"} feeds 61 62 FF and {"a", "b"} feeds 61 FF 62 FF.
  // Without it both sets would feed the same bytes.
  EXPECT_NE(topology_hash_of({"ab"}), topology_hash_of({"a", "b"}));
}

// The two selection entries come first and show what they would resolve to now: "system" the best
// score (Zoom, usb 100), "follow_system" the host's default. The default device then precedes Zoom
// despite its lower score of 50, and the virtual monitor is left out because other endpoints
// exist.
TEST(EnumerateInputDevices, ListsSelectionEntriesThenDevicesDefaultFirst) {
  FakeAudioHost host;
  DeviceCache cache;
  host.add_input(input("alsa.usb", "Zoom Mic", InterfaceKind::Usb, "Zoom"));
  host.add_input(input("alsa.internal", "Internal Mic", InterfaceKind::BuiltIn, "HDA Intel"));
  host.add_input(input("null.monitor", "Monitor of Null", InterfaceKind::Virtual));
  host.set_default_input("alsa.internal");

  auto list = enumerate_input_devices(host, cache);
  ASSERT_TRUE(list) << list.error();
  // The list is compared as text, so the order of the JSON fields is checked too. A device's id
  // here is its endpoint name ("Zoom Mic"), not the host's id ("alsa.usb").
  EXPECT_EQ(to_json(*list).dump(),
            R"([{"id":"system","name":"system","device_type":"system","score":0,"is_default":false,)"
            R"("resolved_device_name":"Zoom","resolved_device_type":"usb"},)"
            R"({"id":"follow_system","name":"follow_system","device_type":"system","score":0,"is_default":false,)"
            R"("resolved_device_name":"HDA Intel","resolved_device_type":"built_in"},)"
            R"({"id":"Internal Mic","name":"HDA Intel","device_type":"built_in","score":50,"is_default":true},)"
            R"({"id":"Zoom Mic","name":"Zoom","device_type":"usb","score":100,"is_default":false}])");
}

TEST(EnumerateInputDevices, EdgeCases) {
  {
    FakeAudioHost host;
    DeviceCache cache;
    // Added in reverse order of name, so that finding "Virtual A" at index 2, right after the two
    // selection entries, shows the devices were sorted.
    host.add_input(input("v1", "Virtual B", InterfaceKind::Virtual));
    host.add_input(input("v2", "Virtual A", InterfaceKind::Virtual));
    auto list = enumerate_input_devices(host, cache);
    ASSERT_EQ(list->size(), 4u) << "only virtual endpoints are all kept";
    EXPECT_EQ((*list)[2].id, "Virtual A");
    EXPECT_FALSE((*list)[1].resolved_device_name) << "no default: follow_system has nothing resolved";
  }
  {
    FakeAudioHost host;
    DeviceCache cache;
    host.add_input(input("a", "Same", InterfaceKind::Usb, "Adapter 1"));
    host.add_input(input("b", "Same", InterfaceKind::Usb, "Adapter 2"));
    // The default is matched by name, not by id, so more than one entry can carry is_default.
    host.set_default_input("b");
    auto list = enumerate_input_devices(host, cache);
    EXPECT_TRUE((*list)[2].is_default && (*list)[3].is_default) << "both endpoints share the default's name";
  }
  {
    FakeAudioHost host;
    DeviceCache cache;
    auto list = enumerate_input_devices(host, cache);
    // With no inputs the two selection entries remain, just without a resolved device. A failed
    // enumeration, by contrast, gives the host's error and no list.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_FALSE((*list)[0].resolved_device_name);
    host.fail_enumeration("Connection refused");
    EXPECT_EQ(enumerate_input_devices(host, cache).error(), "Connection refused");
  }
}

TEST(SelectBestDevice, RankingTable) {
  // The type text is the same for all records, so the rows differ only in name, display name and
  // score.
  auto record = [](std::string name, std::string display, std::uint32_t score) {
    return DeviceClassification{std::move(name), std::move(display), "t", score};
  };
  struct Case {
    const char* name;
    // Identifiers seen earlier. A fresh identifier missing from this set counts as new, so with an
    // empty set all candidates are equally new.
    std::set<std::string> known_before;
    // Keyed by identifier, while default_name is compared with the name inside the record. That is
    // why default "B" picks the entry with key "b".
    std::map<std::string, DeviceClassification> fresh;
    std::optional<std::string> default_name;
    std::string expected;
  };
  // Together the rows fix the ranking: score, then new over known, then the default, then the
  // smaller display name, then the smaller identifier. In "new beats default" both score 100 and
  // "a" is the default, yet "b" wins because only "a" was known.
  const std::vector<Case> cases{
      {"higher score wins", {}, {{"a", record("A", "A", 50)}, {"b", record("B", "B", 100)}}, "A", "b"},
      {"smaller display name breaks a tie", {}, {{"a", record("A", "B", 100)}, {"b", record("B", "A", 100)}}, {}, "b"},
      {"default beats the name", {}, {{"a", record("A", "A", 100)}, {"b", record("B", "B", 100)}}, "B", "b"},
      {"new beats default", {"a"}, {{"a", record("A", "A", 100)}, {"b", record("B", "B", 100)}}, "A", "b"},
      {"identifier breaks the last tie", {}, {{"z", record("X", "Same", 5)}, {"y", record("Y", "Same", 5)}}, {}, "y"},
      {"built-in beats Bluetooth", {}, {{"bt", record("BT", "A", 10)}, {"hda", record("HDA", "Z", 50)}}, {}, "hda"},
  };
  for (const auto& c : cases) {
    // A cache for each row, so that neither known identifiers nor an earlier choice reach the next
    // one.
    DeviceCache cache;
    cache.known_ids = c.known_before;
    PresentEndpoints present;
    for (const auto& [id, r] : c.fresh) present.emplace_back(id, r.name);
    EXPECT_EQ(select_best_device(cache, c.fresh, present, c.default_name), c.expected) << c.name;
    // The choice is also left in the cache, where later calls can find it.
    EXPECT_EQ(cache.best_id, c.expected);
  }
}

TEST(AutoSelect, NewDevicesWinAndTheChoiceHoldsWhileNothingChanges) {
  FakeAudioHost host;
  DeviceCache cache;
  host.add_input(input("usb.a", "Mic A", InterfaceKind::Usb));
  host.set_default_input("usb.a");
  EXPECT_EQ(auto_select_input_device(host, cache)->name, "Mic A");

  // The first call made "usb.a" known, so only "usb.b" is new now. Both the default and the
  // smaller name favour Mic A, which leaves newness as the one reason for Mic B to win.
  host.add_input(input("usb.b", "Mic B", InterfaceKind::Usb));
  const auto after_plug = auto_select_input_device(host, cache);
  EXPECT_EQ(after_plug->name, "Mic B") << "the newly plugged device wins the tie";
  // The hash covers the host's identifiers, not the names, of all inputs present.
  EXPECT_EQ(after_plug->topology_hash, topology_hash_of({"usb.a", "usb.b"}));

  host.set_default_input("usb.a");
  // By now both devices are known, and a new ranking would prefer Mic A as the default. Mic B
  // stays because the set of inputs is the same as in the last call.
  EXPECT_EQ(auto_select_input_device(host, cache)->name, "Mic B") << "a default change alone keeps the choice";

  // Removing an input changes the set, which forces a new choice and also drops the cached
  // classification of the input that went away.
  host.remove_input("usb.b");
  EXPECT_EQ(auto_select_input_device(host, cache)->name, "Mic A");
  EXPECT_FALSE(cache.classifications.contains("usb.b"));

  host.remove_input("usb.a");
  // With no inputs left there is no choice at all; the earlier one is not returned from the cache.
  EXPECT_FALSE(auto_select_input_device(host, cache));
}

TEST(SelectionModes, AbsentAndSystemAreTheSame) {
  const std::optional<std::string> none;
  EXPECT_TRUE(same_device_selection(none, "system"));
  EXPECT_TRUE(same_device_selection("follow_system", "follow_system"));
  EXPECT_FALSE(same_device_selection("System", "system")) << "other case is a fixed name";
  EXPECT_FALSE(same_device_selection("Mic A", "Mic B"));
  EXPECT_TRUE(is_auto_device_selection(none));
  EXPECT_FALSE(is_auto_device_selection("follow_system"));
  EXPECT_TRUE(is_follow_system_selection("follow_system"));
  // An empty text is not the same as an absent selection: absent means automatic, empty is a fixed
  // device name.
  EXPECT_EQ(selection_mode(""), DeviceSelectionMode::Fixed);
}

// The two inputs are set up so that each mode shows: the automatic choice is the USB device by
// score, the system default is the built-in one, and their rates, 48000 and 44100, differ in
// needs_resample.
struct ResolutionFixture : ::testing::Test {
  ResolutionFixture() {
    host.add_input(input("hda", "Internal Mic", InterfaceKind::BuiltIn, "", InputConfig{2, 44100, SampleFormat::F32}));
    host.add_input(input("usb", "USB Mic (2- Yeti)", InterfaceKind::Usb, "", InputConfig{1, 48000, SampleFormat::I16}));
    host.set_default_input("hda");
  }
  // Built for each call, so it reflects what the test has just changed on the host. The app is
  // passed as a pointer because resolution also works without one.
  DeviceEnvironment env() { return {host, cache, &app}; }

  FakeAudioHost host;
  DeviceCache cache;
  test::FakeAudioApp app;
};

TEST_F(ResolutionFixture, ModesResolveToTheirDevices) {
  struct Case {
    std::optional<std::string> selection;
    std::string name;
    bool needs_resample;
    bool has_topology_hash;
    bool has_fingerprint;
  };
  // The topology hash is set only for automatic selection and the default's fingerprint only for
  // "follow_system"; a fixed name has neither. The last row matches because the device name is a
  // prefix of the saved selection.
  const std::vector<Case> cases{
      {std::nullopt, "USB Mic (2- Yeti)", false, true, false},
      {"system", "USB Mic (2- Yeti)", false, true, false},
      {"follow_system", "Internal Mic", true, false, true},
      {"Internal Mic", "Internal Mic", true, false, false},
      {"USB Mic (2- Yeti) extra", "USB Mic (2- Yeti)", false, false, false},
  };
  for (const auto& c : cases) {
    auto resolved = resolve_input_device(env(), c.selection);
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(resolved->name, c.name);
    EXPECT_EQ(resolved->needs_resample, c.needs_resample);
    EXPECT_EQ(resolved->topology_hash != 0, c.has_topology_hash);
    EXPECT_EQ(resolved->default_fingerprint != 0, c.has_fingerprint);
    EXPECT_FALSE(resolved->is_fallback);
  }
  // Finding the wanted device must leave no trace in the app: no event and no saved setting.
  EXPECT_TRUE(app.events().empty());
  EXPECT_TRUE(app.saves().empty());
}

// The selection equals the second device's full name, yet the first one wins, since its name is a
// prefix of the selection and it is enumerated earlier. An exact match gets no priority.
TEST_F(ResolutionFixture, PrefixMatchTakesTheFirstEnumeratedDevice) {
  host.add_input(input("usb2", "USB Mic (2- Yeti) Pro", InterfaceKind::Usb));
  EXPECT_EQ(resolve_input_device(env(), "USB Mic (2- Yeti) Pro")->name, "USB Mic (2- Yeti)");
}

TEST_F(ResolutionFixture, MissingFixedDeviceFallsBackAndRevertsTheSetting) {
  struct Case {
    const char* name;
    std::optional<std::string> save_error;
    bool remove_all;
    bool resolves;
  };
  const std::vector<Case> cases{
      {"fallback to the automatic choice", std::nullopt, false, true},
      {"save failure does not stop resolution", "disk full", false, true},
      {"no devices left", std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    // Each row has its own host, cache and app, because the fixture's inputs would be there in the
    // "no devices left" row, and events would add up over the rows.
    FakeAudioHost fresh_host;
    if (!c.remove_all) fresh_host.add_input(input("usb", "USB Mic", InterfaceKind::Usb));
    DeviceCache fresh_cache;
    test::FakeAudioApp fresh_app;
    // The setting starts out as the missing name, so the checks below can tell a completed revert
    // from a failed one.
    fresh_app.set_audio_device("Gone Mic");
    fresh_app.save_error = c.save_error;
    auto resolved = resolve_input_device(DeviceEnvironment{fresh_host, fresh_cache, &fresh_app}, "Gone Mic");
    // Both events are expected in this order in all rows, also when saving fails or no input is
    // left.
    EXPECT_EQ(fresh_app.events(), (std::vector<test::EmittedEvent>{{"audio-device-fallback", "\"system\""},
                                                                    {"audio-device-auto-reverted", "\"Gone Mic\""}}))
        << c.name;
    if (c.save_error) {
      EXPECT_EQ(fresh_app.audio_device(), "Gone Mic") << c.name;
    } else {
      EXPECT_EQ(fresh_app.saves(), (std::vector<std::pair<std::string, std::optional<std::string>>>{
                                       {"audio.device_auto_revert", "system"}}))
          << c.name;
    }
    ASSERT_EQ(bool(resolved), c.resolves) << c.name;
    if (resolved) {
      EXPECT_TRUE(resolved->is_fallback);
      // The fallback device comes from the automatic choice but carries no topology hash, unlike a
      // real "system" selection.
      EXPECT_EQ(resolved->topology_hash, 0u);
      EXPECT_EQ(resolved->name, "USB Mic");
    } else {
      EXPECT_EQ(resolved.error(), "No input device available");
    }
  }
}

TEST_F(ResolutionFixture, FailuresNameTheirCause) {
  // The null app shows that the fallback itself doesn't depend on being able to report or save
  // anything.
  EXPECT_TRUE(resolve_input_device(DeviceEnvironment{host, cache, nullptr}, "").value().is_fallback)
      << "the empty text is a fixed name that is never found";
  host.set_default_input(std::nullopt);
  EXPECT_EQ(resolve_input_device(env(), "follow_system").error(), "No system default input device available");
  // A device that is found but can't give its configuration yields its own error. There is no
  // fallback, although the built-in input is still present.
  host.fail_config("usb", "Device busy");
  EXPECT_EQ(resolve_input_device(env(), "USB Mic (2- Yeti)").error(), "Device busy");
}

}  // namespace
}  // namespace orvane::audio
