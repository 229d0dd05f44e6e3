#pragma once

#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/logger.h"

// The object model and the reader foundation log through the kit's logger.
#define TREMOLINE_MODEL_LOG(level, text) \
  ::tremoline::kit::KespCatalogKitModule::log((level), [&]() -> std::string { return (text); }, TREMOLINE_LOG_SITE)
