#pragma once
// Entries added to a built-in table for a while (a provider a test adds):
// at most eight at once, each held by its Registration. Adding, removing and
// reading take no lock and may run on any thread; an entry must outlive its
// registration.
#include <array>
#include <atomic>
#include <cstddef>

namespace orvane::core {

template <typename T>
class RegisteredEntries {
 public:
  class Registration {
   public:
    // Takes no place when all are taken: the entry is then not found, which
    // the test that registered it sees at once.
    Registration(RegisteredEntries& table, const T& entry) : table_(table) {
      for (std::size_t i = 0; i < table.slots_.size(); ++i) {
        const T* empty = nullptr;
        if (table.slots_[i].compare_exchange_strong(empty, &entry)) {
          slot_ = i;
          return;
        }
      }
    }
    ~Registration() {
      if (slot_ < table_.slots_.size()) table_.slots_[slot_].store(nullptr);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

   private:
    RegisteredEntries& table_;
    std::size_t slot_ = kCapacity;
  };

  // The first registered entry `matches` accepts; null when none does.
  template <typename Matches>
  const T* find(Matches&& matches) const {
    for (const auto& slot : slots_) {
      const T* entry = slot.load();
      if (entry && matches(*entry)) return entry;
    }
    return nullptr;
  }

  template <typename Visit>
  void for_each(Visit&& visit) const {
    for (const auto& slot : slots_)
      if (const T* entry = slot.load()) visit(*entry);
  }

 private:
  static constexpr std::size_t kCapacity = 8;
  std::array<std::atomic<const T*>, kCapacity> slots_{};
};

}  // namespace orvane::core
