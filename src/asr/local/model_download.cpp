#include "asr/local/model_download.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "asr/local/download_transport.h"
#include "asr/local/log_target.h"
#include "core/clock.h"
#include "core/digest.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "core/system_error.h"
#include "log/log.h"
#include "net/http_types.h"

namespace orvane::asr::local {

namespace {
constexpr std::string_view kModelPath = "/sensevoice-small-quant";

std::optional<std::uint64_t> file_size_of(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::optional<std::uint64_t> parse_unsigned(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// The first byte position of "bytes <first>-<last>/<total>".
std::optional<std::uint64_t> content_range_start(const std::optional<std::string>& header) {
  if (!header || !header->starts_with("bytes ")) return std::nullopt;
  const std::size_t dash = header->find('-');
  if (dash == std::string::npos) return std::nullopt;
  return parse_unsigned(header->substr(6, dash - 6));
}

float capped_percent(double fraction, float cap) {
  return std::min(static_cast<float>(fraction) * 100.0f, cap);
}

std::optional<DownloadInterrupted> requested_stop(const ModelManager& manager) {
  switch (manager.control()) {
    case DownloadControl::Pause:
      return DownloadInterrupted::Paused;
    case DownloadControl::Cancel:
      return DownloadInterrupted::Cancelled;
    case DownloadControl::Run:
      break;
  }
  return std::nullopt;
}

boost::asio::awaitable<void> report(ModelManager& manager, const DownloadJob& job, float progress,
                                    std::string message) {
  co_await emit_model_download_status(manager, job.model_type, "downloading", progress, true, std::move(message),
                                      std::nullopt);
}

// The partial file, written chunk by chunk.
class PartialFile {
 public:
  ~PartialFile() {
    if (file_) std::fclose(file_);
  }
  std::string open(const std::filesystem::path& path, bool append) {
    file_ = std::fopen(path.c_str(), append ? "r+b" : "wb");
    if (!file_) return core::system_error_text(errno);
    if (append && std::fseek(file_, 0, SEEK_END) != 0) return core::system_error_text(errno);
    return {};
  }
  std::string write(std::string_view chunk) {
    while (!chunk.empty()) {
      const std::size_t written = std::fwrite(chunk.data(), 1, chunk.size(), file_);
      if (written == 0) return core::system_error_text(errno ? errno : EIO);
      chunk.remove_prefix(written);
    }
    return {};
  }
  std::string flush() { return std::fflush(file_) == 0 ? std::string() : core::system_error_text(errno); }
  void close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }

 private:
  std::FILE* file_ = nullptr;
};

enum class BodyOutcome { finished, retry };

struct Attempt {
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> announced_total;
  std::uint64_t received = 0;
};

double file_fraction(const DownloadJob& job, const Attempt& attempt) {
  const double have = static_cast<double>(attempt.offset + attempt.received);
  double fraction;
  if (attempt.announced_total) {
    fraction = *attempt.announced_total == 0 ? 0.0 : have / static_cast<double>(*attempt.announced_total);
  } else if (job.expected_size != 0) {
    fraction = have / static_cast<double>(job.expected_size);
  } else {
    fraction = static_cast<double>(attempt.received) / static_cast<double>(attempt.received + 1);
  }
  return std::min(fraction, 1.0);
}

double overall_fraction(const DownloadJob& job, double done_bytes, double file_part) {
  if (job.total_bytes != 0) return done_bytes / static_cast<double>(job.total_bytes);
  return (static_cast<double>(job.file_index) + file_part) / static_cast<double>(std::max<std::uint64_t>(job.file_count, 1));
}

}  // namespace

DownloadFailure DownloadFailure::of(DownloadInterrupted kind) {
  return {kind, kind == DownloadInterrupted::Paused ? "download paused by user" : "download cancelled by user"};
}

std::string signed_model_url(const ModelDownloadSettings& settings, const std::string& path) {
  const std::string base_url = settings.server + std::string(kModelPath);
  std::string base_path;
  if (const std::size_t scheme = base_url.find("://"); scheme != std::string::npos) {
    if (const std::size_t slash = base_url.find('/', scheme + 3); slash != std::string::npos) {
      base_path = base_url.substr(slash);
    }
  }
  const core::Clock& clock = settings.clock != nullptr ? *settings.clock : core::system_clock();
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(clock.now_utc().time_since_epoch());
  const std::string expiry = std::to_string(now.count() + 86400);
  const std::string digest = core::md5_hex(base_path + path + "-" + expiry + "-0-0-" + settings.signing_key);
  return base_url + path + "?auth_key=" + expiry + "-0-0-" + digest;
}

boost::asio::awaitable<DownloadResult<std::uint64_t>> download_model_file_resumable(ModelManager& manager,
                                                                                    DownloadJob job) {
  const ModelDownloadSettings& settings = manager.download_settings;
  const std::filesystem::path final_path = job.folder / job.file_name;
  const std::filesystem::path partial_path = job.folder / (job.file_name + ".part");

  if (const auto size = file_size_of(final_path)) {
    if ((job.expected_size != 0 && *size == job.expected_size) || (job.expected_size == 0 && *size != 0)) {
      co_return *size;
    }
    if (job.expected_size != 0) {
      log::warn(kLogTarget, "File {} size mismatch (expected: {} bytes, actual: {} bytes), re-downloading",
                job.file_name, job.expected_size, *size);
      remove_quietly(final_path);
    }
  }
  if (const auto partial = file_size_of(partial_path); partial && job.expected_size != 0 && *partial > job.expected_size) {
    log::warn(kLogTarget, "Temp file {}.part corrupted (size {} exceeds expected {}), auto-deleted", job.file_name,
              *partial, job.expected_size);
    remove_quietly(partial_path);
  }

  const std::uint32_t max_attempts = job.expected_size < 1048576 ? 5 : 3;
  std::uint32_t attempts = 0;
  std::string last_error;
  co_await report(manager, job, capped_percent(overall_fraction(job, static_cast<double>(job.bytes_done), 0.0), 97.0f),
                  fmt::format("准备下载 {}", job.file_name));

  for (;; ++attempts) {
    if (attempts >= max_attempts) {
      log::warn(kLogTarget, "Download {} failed after all retries", job.file_name);
      co_return std::unexpected(DownloadFailure::error(last_error));
    }
    if (auto stop = requested_stop(manager)) co_return std::unexpected(DownloadFailure::of(*stop));
    if (attempts > 0) co_await core::runtime::sleep(settings.tuning.retry_step * attempts);

    Attempt attempt;
    attempt.offset = file_size_of(partial_path).value_or(0);
    auto reply = co_await settings.transport->get(job.url, attempt.offset != 0 ? std::optional(attempt.offset)
                                                                               : std::nullopt);
    if (!reply) {
      last_error = fmt::format("下载 {} 失败，请检查网络连接", job.file_name);
      continue;
    }
    if (reply->status == 416) {
      remove_quietly(partial_path);
      last_error = fmt::format("Server rejected resume, re-downloading {}", job.file_name);
      continue;
    }
    if (reply->status < 200 || reply->status > 299) {
      last_error = fmt::format("{} download failed: HTTP {}", job.file_name, status_with_reason(reply->status));
      continue;
    }
    if (attempt.offset != 0 && reply->status == 200) {
      // The server ignored the range and sends the whole file.
      remove_quietly(partial_path);
      attempt.offset = 0;
    } else if (attempt.offset != 0 && content_range_start(reply->content_range) != attempt.offset) {
      // A range that does not continue the partial file would corrupt it.
      remove_quietly(partial_path);
      last_error = fmt::format("Server returned a wrong range for {}, re-downloading", job.file_name);
      continue;
    }
    if (const auto length = parse_unsigned(reply->content_length)) attempt.announced_total = *length + attempt.offset;

    PartialFile file;
    if (const std::string error = file.open(partial_path, attempt.offset != 0); !error.empty()) {
      co_return std::unexpected(DownloadFailure::error(
          attempt.offset != 0 ? fmt::format("Cannot write to temp file {}: {}", partial_path.string(), error)
                              : fmt::format("Cannot create temp file {}: {}", partial_path.string(), error)));
    }

    // The file's length as known, from the size request or else from this
    // answer: more than that is not the file, and would only fill the disk.
    const std::optional<std::uint64_t> known_size =
        job.expected_size != 0 ? std::optional<std::uint64_t>(job.expected_size) : attempt.announced_total;
    auto size_mismatch = [&](std::uint64_t actual) {
      remove_quietly(partial_path);
      return std::unexpected(DownloadFailure::error(fmt::format(
          "File {} downloaded but size mismatch (expected: {} bytes, actual: {} bytes), auto-deleted, please retry",
          job.file_name, *known_size, actual)));
    };

    const core::Clock& clock = core::runtime::Runtime::current()->clock();
    auto window_start = clock.now_monotonic();
    std::uint64_t window_bytes = 0;
    bool too_slow = false;
    for (;;) {
      BodyChunk chunk = co_await reply->body->next_chunk();
      if (const auto* error = std::get_if<BodyError>(&chunk)) {
        co_return std::unexpected(DownloadFailure::error(
            fmt::format("Failed to read data while downloading {}: {}", job.file_name, error->message)));
      }
      if (std::holds_alternative<BodyEnd>(chunk)) break;
      const std::string& data = std::get<std::string>(chunk);
      if (auto stop = requested_stop(manager)) {
        (void)file.flush();
        file.close();
        co_return std::unexpected(DownloadFailure::of(*stop));
      }
      if (known_size && attempt.offset + attempt.received + data.size() > *known_size) {
        file.close();
        co_return size_mismatch(attempt.offset + attempt.received + data.size());
      }
      if (const std::string error = file.write(data); !error.empty()) {
        co_return std::unexpected(
            DownloadFailure::error(fmt::format("Failed to write file {}: {}", job.file_name, error)));
      }
      attempt.received += data.size();

      const auto now = clock.now_monotonic();
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - window_start).count();
      if (seconds >= settings.tuning.speed_window.count()) {
        const std::uint64_t speed = (attempt.received - window_bytes) / static_cast<std::uint64_t>(seconds);
        if (speed < settings.tuning.min_bytes_per_second) {
          last_error = fmt::format("Download too slow ({:.1f} KB/s), will retry", static_cast<double>(speed) / 1024.0);
          too_slow = true;
          break;
        }
        window_start = now;
        window_bytes = attempt.received;
      }

      const double part = file_fraction(job, attempt);
      const double done = static_cast<double>(job.bytes_done + attempt.offset + attempt.received);
      co_await report(manager, job, capped_percent(overall_fraction(job, done, part), 98.0f),
                      fmt::format("正在下载 {} ({:.1f}%)", job.file_name, part * 100.0));
    }
    if (too_slow) continue;  // the next attempt resumes from what was written

    if (const std::string error = file.flush(); !error.empty()) {
      co_return std::unexpected(DownloadFailure::error(fmt::format("Failed to flush file {}: {}", job.file_name, error)));
    }
    file.close();
    const std::uint64_t final_size = file_size_of(partial_path).value_or(0);
    if (known_size && final_size != *known_size) co_return size_mismatch(final_size);
    remove_quietly(final_path);
    std::error_code rename_error;
    std::filesystem::rename(partial_path, final_path, rename_error);
    if (rename_error) {
      co_return std::unexpected(DownloadFailure::error(
          fmt::format("Failed to move temp file {}: {}", job.file_name, core::system_error_text(rename_error))));
    }
    const std::uint64_t size = file_size_of(final_path).value_or(attempt.offset + attempt.received);
    const double finished = job.total_bytes != 0
                                ? static_cast<double>(job.bytes_done + size) / static_cast<double>(job.total_bytes)
                                : static_cast<double>(job.file_index + 1) /
                                      static_cast<double>(std::max<std::uint64_t>(job.file_count, 1));
    co_await report(manager, job, capped_percent(finished, 99.0f), fmt::format("已完成 {}", job.file_name));
    co_return size;
  }
}

std::string status_with_reason(int status) {
  const std::string_view reason = net::reason_phrase(static_cast<unsigned>(status));
  return reason.empty() ? std::to_string(status) : fmt::format("{} {}", status, reason);
}

}  // namespace orvane::asr::local
