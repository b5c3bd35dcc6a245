#include "core/time_format.h"

#include <fmt/format.h>

#include <ctime>

namespace orvane::core {

namespace {

using namespace std::chrono;

struct UtcFields {
  year_month_day date;
  hh_mm_ss<nanoseconds> time;
};

UtcFields utc_fields(TimePoint time) {
  const auto since_epoch = time_point_cast<nanoseconds>(time);
  const auto day = floor<days>(since_epoch);
  return {year_month_day(day), hh_mm_ss<nanoseconds>(since_epoch - day)};
}

std::string date_text(const year_month_day& date) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

std::string fraction_text(nanoseconds sub, SecondsFormat seconds) {
  const auto ns = sub.count();
  switch (seconds) {
    case SecondsFormat::seconds:
      return {};
    case SecondsFormat::millis:
      return fmt::format(".{:03}", ns / 1'000'000);
    case SecondsFormat::micros:
      return fmt::format(".{:06}", ns / 1'000);
    case SecondsFormat::nanos:
      return fmt::format(".{:09}", ns);
    case SecondsFormat::auto_digits:
      if (ns == 0) return {};
      if (ns % 1'000'000 == 0) return fraction_text(sub, SecondsFormat::millis);
      if (ns % 1'000 == 0) return fraction_text(sub, SecondsFormat::micros);
      return fraction_text(sub, SecondsFormat::nanos);
  }
  return {};
}

}  // namespace

std::string format_rfc3339(TimePoint time, SecondsFormat seconds, bool use_z) {
  const UtcFields fields = utc_fields(time);
  return fmt::format("{}T{:02}:{:02}:{:02}{}{}", date_text(fields.date), fields.time.hours().count(),
                     fields.time.minutes().count(), fields.time.seconds().count(),
                     fraction_text(fields.time.subseconds(), seconds), use_z ? "Z" : "+00:00");
}

std::string format_local_date(TimePoint time) {
  const std::time_t seconds_since_epoch = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds_since_epoch, &local);
  return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string format_local_hour(TimePoint time) {
  const std::time_t seconds_since_epoch = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds_since_epoch, &local);
  return fmt::format("{:04}-{:02}-{:02} {:02}:00", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour);
}

std::string format_local_timestamp(TimePoint time) {
  const auto whole_seconds = floor<std::chrono::seconds>(time);
  const auto millis = duration_cast<milliseconds>(time - whole_seconds).count();
  const std::time_t seconds_since_epoch = system_clock::to_time_t(whole_seconds);
  std::tm local{};
  localtime_r(&seconds_since_epoch, &local);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour, local.tm_min, local.tm_sec, millis);
}

std::string format_utc_date(TimePoint time) { return date_text(utc_fields(time).date); }

}  // namespace orvane::core
