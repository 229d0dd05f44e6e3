#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "kit/conversion/export_location.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

/// The row and name the copy of one file of a RAW+JPEG pair keeps for the other, when one file is the
/// other's sidecar: Lightroom finds a raw file's JPEG only beside it, under the raw file's name.
class LightroomPairPlaces {
 public:
  struct Place {
    std::shared_ptr<ExportLocation> location;
    GenericEntity fileEntity;
    std::string name, plannedName;
  };

  /// The name a copy of `master` gets on its own: its source's name made safe, with its extension.
  static std::string ownName(const MasterDefinition& master);
  /// The name of `pair`'s copy beside a copy named `name`: the same stem, then the extension of its
  /// own copy, which a raw file's row names its sidecar by.
  static std::string pairName(const MasterDefinition& pair, const std::string& name);

  /// Keeps for `pair` the place beside the copy `name` in `location`, and its reserved row.
  void keep(const MasterDefinition& pair, const std::shared_ptr<ExportLocation>& location,
            const GenericEntity& fileEntity, const std::string& name);
  /// The place kept for the master `uuid`, handed over once.
  std::optional<Place> take(const std::string& uuid);

 private:
  std::unordered_map<std::string, Place> places_;
};

}  // namespace tremoline::kit
