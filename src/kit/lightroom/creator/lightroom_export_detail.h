/*
 * Builds creation states that carry either a message or completion bits, tests paths and catalog
 * kinds, and wraps the library folder in an ExportLocation that can later be unwrapped to a
 * GenericEntity.
 */
#pragma once

// Small helpers of the Lightroom Classic writer's export.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/export_location.h"
#include "kit/model/catalog_type.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit::lightroom_export_detail {

inline CatalogCreationState messageState(const std::string& text) {
  CatalogCreationState state;
  state.message = text;
  return state;
}

inline CatalogCreationState completionState(std::uint8_t bits) {
  CatalogCreationState state;
  state.completionStatus = CatalogCreationStateCompletion{bits};
  return state;
}

// "a/b.NEF" gives "NEF", case kept. The empty check is needed because substr(1) throws on an empty
// string.
inline std::string extensionOf(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  return extension.empty() ? extension : extension.substr(1);
}

// With the error_code overload, a path that cannot be examined gives false instead of throwing; a
// directory counts as existing.
inline bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

inline bool isCatalogKind(const CatalogType& type, std::initializer_list<CatalogTypeID> ids) {
  for (const auto id : ids) {
    if (type.rawValue() == rawValue(id)) return true;
  }
  return false;
}

// The returned pointer is never null; without a library folder the location is built around a null
// entity.
inline std::shared_ptr<ExportLocation> rootLocation(const std::optional<GenericEntity>& libraryFolder) {
  return std::make_shared<ExportLocation>(
      libraryFolder ? std::static_pointer_cast<CatalogEntity>(std::make_shared<GenericEntity>(*libraryFolder))
                    : nullptr);
}

// Returns a copy, so changes to it do not reach the location. A null location, a missing entity
// and an entity of another type all give nullopt.
inline std::optional<GenericEntity> genericEntity(const std::shared_ptr<ExportLocation>& location) {
  if (!location) return std::nullopt;
  const auto entity = std::dynamic_pointer_cast<GenericEntity>(location->entity());
  if (!entity) return std::nullopt;
  return *entity;
}

}  // namespace tremoline::kit::lightroom_export_detail
