/*
 * Builds a Value in memory from a stream of write calls: each write lands in the place slot()
 * picks, and open_ keeps the path of containers still open.
 */
#include "json/internal/tree_sink.h"

#include <cmath>

namespace orvane::json {

// A repeated key reuses its member, so the later write wins. Pointers in open_ stay valid because
// a parent gains no entry while its child is open.
Value& TreeSink::slot() {
  if (open_.empty()) return root_;
  Value& container = *open_.back();
  if (container.is_object()) return container[key_];
  container.push_back(nullptr);
  return container.back();
}

void TreeSink::begin_object() {
  Value& target = slot();
  target = Value::object();
  open_.push_back(&target);
}

void TreeSink::begin_array() {
  Value& target = slot();
  target = Value::array();
  open_.push_back(&target);
}

void TreeSink::double_number(double value) {
  if (std::isfinite(value)) {
    slot() = value;
  } else {
    slot() = nullptr;
  }
}

void TreeSink::value(const Value& value) {
  // Non-finite numbers anywhere inside become null, as in the text forms.
  if (value.is_number_float() && !std::isfinite(value.get<double>())) return null();
  if (value.is_structured()) {
    value.is_object() ? begin_object() : begin_array();
    for (const auto& [name, item] : value.items()) {
      if (value.is_object()) key(name);
      this->value(item);
    }
    open_.pop_back();
    return;
  }
  slot() = value;
}

}  // namespace orvane::json
