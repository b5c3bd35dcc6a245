#pragma once
// The asset table generated from tests/fixtures/platform/pages.
#include "platform/embedded_asset_table.h"

namespace orvane::platform {
const EmbeddedAssetTable& test_pages();
}
