/*
 * Carries the name, uuid, colour tag and optional row entity of one collection set, readable
 * through the AlbumSetDefinition interface or directly from the public fields.
 */
#pragma once

#include <optional>
#include <string>

#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_labels.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

/// One collection set the Lightroom export writes, with the entity of its row.
class LightroomAlbumSetDefinition final : public AlbumSetDefinition {
 public:
  // Inside the parentheses, entity and colorTag mean the parameters, which hide the fields of the
  // same name.
  LightroomAlbumSetDefinition(std::optional<GenericEntity> entity, std::string uuid, std::string name,
                              std::optional<PhotoColorTag> colorTag)
      : entity(std::move(entity)), _uuid(std::move(uuid)), _name(std::move(name)), colorTag(colorTag) {}

  std::optional<GenericEntity> entity;
  std::string _uuid;
  std::string _name;
  std::optional<PhotoColorTag> colorTag;

  std::string uuid() const override { return _uuid; }
  std::string name() const override { return _name; }
  // A fixed text, the same for every set whatever its name.
  std::string description() const override { return "LRAlbumSetDefinition"; }
};

}  // namespace tremoline::kit
