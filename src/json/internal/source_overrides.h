#pragma once
// Internal: the text, tree and value sources implement the whole Source
// interface alike; their overrides are declared through this one list.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "json/source.h"

// Each source names this list in its public part and defines the members.
#define ORVANE_JSON_SOURCE_OVERRIDES                                                         \
  Kind peek() override;                                                                      \
  bool take_null() override;                                                                 \
  bool read_bool(std::string_view expecting) override;                                       \
  Number read_number(std::string_view expecting) override;                                   \
  std::string read_string(std::string_view expecting) override;                              \
  Value read_value() override;                                                               \
  void skip_value() override;                                                                \
  void begin_object() override;                                                              \
  bool next_key(std::string_view& key) override;                                             \
  void begin_array() override;                                                               \
  bool next_element() override;                                                              \
  void end_record_array(std::size_t fields) override;                                        \
  std::size_t read_variant(std::span<const std::string_view> names) override;                \
  TaggedBody read_tagged(std::string_view tag_key, std::span<const std::string_view> tags,   \
                         std::string_view expecting) override;                               \
  void stash(std::string key, UnclaimedEntries& into) override;                              \
  [[noreturn]] void invalid_type(std::string_view expecting) override;                       \
  [[noreturn]] void fail(std::string message) override;                                      \
  [[noreturn]] void duplicate_field(std::string_view key) override
