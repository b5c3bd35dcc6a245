#pragma once
// How much of the user's files one voice-assistant run may handle.
#include <cstddef>
#include <cstdint>

namespace orvane::agent {

// Files one reply bundle may carry.
inline constexpr std::size_t kMaxReplyAttachments = 5;
// Distinct files collected from one note.
inline constexpr std::size_t kMaxNoteAttachmentCandidates = 32;
// Registered at once: for a note a tool reads, and for the two built-in notes.
inline constexpr std::size_t kMaxReadNoteAttachments = 32;
inline constexpr std::size_t kMaxBuiltinNoteAttachments = 64;
// An image the model asks to look at: bytes read and pixels decoded at most.
inline constexpr std::uint64_t kMaxInspectedImageBytes = 10'485'760;
inline constexpr std::uint64_t kMaxInspectedImagePixels = 40'000'000;

}  // namespace orvane::agent
