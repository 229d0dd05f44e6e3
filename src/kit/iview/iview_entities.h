#pragma once

// What loading keeps of an iView catalog: one entity per record id, each a small list of the fields
// the parser delivered. Repeating fields become lists; thumbnails and previews keep only their place
// in the catalog file and are read again when asked for.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kit/iview/iview_parser.h"

namespace tremoline::kit {

/// Where a thumbnail or preview JPEG lies in the catalog file.
struct IVPictureLocation {
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
  bool operator==(const IVPictureLocation&) const = default;
};

using IVEntityValue = std::variant<std::string, std::vector<std::string>, std::int32_t, std::uint32_t, IVRational,
                                   Rational3, IVPictureLocation>;

/// The fields of one record, by the number of their name among the parser's names.
class IVEntity {
 public:
  const IVEntityValue* find(std::string_view name) const;
  template <class T>
  const T* get(std::string_view name) const {
    const auto* value = find(name);
    return value ? std::get_if<T>(value) : nullptr;
  }
  std::optional<std::string> text(std::string_view name) const;
  /// A repeating field's texts.
  const std::vector<std::string>* texts(std::string_view name) const { return get<std::vector<std::string>>(name); }
  /// A rational's value; absent for a zero denominator.
  std::optional<double> real(std::string_view name) const;

  /// Stores one delivery: appended for a repeating name, replacing an earlier value otherwise.
  void store(std::string_view name, const IVFieldValue& value);
  std::size_t fieldCount() const { return fields_.size(); }

 private:
  std::vector<std::pair<std::uint16_t, IVEntityValue>> fields_;
};

/// The whole parse: entities by record id, the user-field definitions and the paths of every set
/// and of every keyword of the keyword list (those without members too), in catalog order.
struct IVParsedCatalog {
  std::map<std::uint32_t, std::shared_ptr<IVEntity>> entities;
  std::vector<std::string> customFields;
  std::vector<std::string> sets;
  std::vector<std::string> keywords;
  /// Each set path's member record ids, in the set's own order.
  std::map<std::string, std::vector<std::uint32_t>> setMembers;
};

/// Parses the catalog into entities; throws CatalogError corrupted naming the file and the flaw
/// when the walk does not reach its end.
IVParsedCatalog parseIVCatalog(const std::string& path, bool wantPictures);

/// The master path of an entity: "PATH_FileTree", else "PATH_Folder" joined with "INFO_FileName";
/// placed under "/Volumes" unless it begins there. Absent when neither is there.
std::optional<std::string> ivMasterPath(const IVEntity& entity);

}  // namespace tremoline::kit
