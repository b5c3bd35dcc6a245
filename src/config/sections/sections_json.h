/*
 * Gives each section type a Codec that inherits its whole behaviour from RecordCodec, while the
 * instantiation is left to one source file.
 */
#pragma once
// Codecs of the chat, auth, ui and network sections, compiled once in
// sections_json.cpp beside their field tables.
#include "config/sections/auth_state.h"
#include "config/sections/chat_settings.h"
#include "config/sections/network_settings.h"
#include "config/sections/ui_state.h"
#include "json/read_write.h"
#include "json/record_codec.h"

namespace orvane::json {

template <>
struct Codec<config::ChatSettings> : RecordCodec<config::ChatSettings> {};
// Stops including files from instantiating the non-inline members themselves; they link to the
// explicit instantiation in sections_json.cpp, so each such declaration needs its partner there.
extern template struct RecordCodec<config::ChatSettings>;

template <>
struct Codec<config::UserProfile> : RecordCodec<config::UserProfile> {};
extern template struct RecordCodec<config::UserProfile>;

template <>
struct Codec<config::AuthState> : RecordCodec<config::AuthState> {};
extern template struct RecordCodec<config::AuthState>;

template <>
struct Codec<config::UiState> : RecordCodec<config::UiState> {};
extern template struct RecordCodec<config::UiState>;

template <>
struct Codec<config::NetworkSettings> : RecordCodec<config::NetworkSettings> {};
extern template struct RecordCodec<config::NetworkSettings>;

}  // namespace orvane::json
