#pragma once
// The records of a chunked attachment upload: the staging record kept beside
// the payload, what begin answers, and the requests of begin and append.
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::memory {

inline constexpr std::uint64_t kMaxUploadChunkBytes = 4'194'304;

enum class KnowledgeAssetUploadSource : std::uint8_t { paste, drop };

// "<id>.json" in the staging folder, written once by begin.
struct UploadMetadata {
  std::string upload_id;
  std::string file_name;  // the display name begin derived; never holds a separator
  std::optional<std::string> media_type;  // as the caller declared it
  std::uint64_t total_bytes = 0;
};

struct UploadSessionInfo {
  std::string upload_id;
  std::uint64_t next_offset = 0;
  std::uint64_t max_chunk_bytes = kMaxUploadChunkBytes;
};

struct BeginUploadRequest {
  std::string file_name;
  std::optional<std::string> media_type;
  std::uint64_t total_bytes = 0;
  std::optional<KnowledgeAssetUploadSource> source;
};

struct AppendChunkRequest {
  std::string upload_id;
  std::string chunk;
  std::uint64_t offset = 0;
};

struct UploadProgress {
  std::string upload_id;
  std::uint64_t next_offset = 0;
  bool complete = false;
};

}  // namespace orvane::memory
