#include "memory/migration/setup_migrations.h"

#include "memory/migration/legacy_dictionary.h"

namespace orvane::memory {

void run_setup_memory_migrations() { run_setup_dictionary_migration(); }

}  // namespace orvane::memory
