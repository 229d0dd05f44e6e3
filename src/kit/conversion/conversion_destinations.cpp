#include "kit/conversion/conversion_destinations.h"

#include <algorithm>

namespace tremoline::kit {

std::optional<std::vector<CatalogType>> conversionDestinations(const CatalogType& source) {
  const auto& luminarAI = CatalogType::luminarAI();
  const auto& fileSystem = CatalogType::fileSystem();
  const auto& captureOne = CatalogType::captureOne();
  const auto& luminar4 = CatalogType::luminar4();
  const auto& lightroom = CatalogType::lightroom();
  const auto& photos = CatalogType::newApplePhotos();
  switch (source.rawValue()) {
    case 1:    // Aperture
    case 14:   // migrated Aperture
    case 202:  // iView MediaPro
    case 203:  // MediaPro
      return std::vector<CatalogType>{luminarAI, fileSystem, captureOne, luminar4, lightroom, photos};
    case 2:  // Lightroom
      return std::vector<CatalogType>{luminarAI, fileSystem, captureOne, luminar4, photos};
    case 3:  // legacy Photos
    case 4:  // Photos
      return std::vector<CatalogType>{luminarAI, fileSystem, captureOne, luminar4, lightroom};
    case 8:  // Capture One catalog
    case 9:  // Capture One session
      return std::vector<CatalogType>{luminarAI, fileSystem, luminar4, lightroom, photos};
    case 11:  // Luminar 4
      return std::vector<CatalogType>{luminarAI, fileSystem, captureOne, lightroom, photos};
    case 12:  // Luminar AI
      return std::vector<CatalogType>{fileSystem, captureOne, lightroom, photos};
    case 13:  // Luminar Neo
      return std::vector<CatalogType>{fileSystem};
    case 201:  // Google Photos takeout
      return std::vector<CatalogType>{luminarAI, captureOne, luminar4, lightroom};
    default:
      return std::nullopt;
  }
}

bool canConvert(const CatalogType& source, const CatalogType& destination) {
  if (destination.rawValue() == source.rawValue()) return false;
  const auto destinations = conversionDestinations(source);
  if (!destinations) return false;
  for (const auto& kind : *destinations) {
    if (kind.rawValue() == destination.rawValue()) return true;
  }
  return false;
}

std::vector<CatalogType> availableDestinations(const CatalogType& source) {
  if (source.rawValue() == CatalogType::unknown().rawValue()) return {};
  // A folder tree is not written into Apple Photos: the writer takes catalogs with albums and versions.
  // Nor into a folder tree: a kind is never its own destination.
  if (source.rawValue() == CatalogType::fileSystem().rawValue()) {
    return {CatalogType::luminarAI(), CatalogType::luminarNeo(), CatalogType::captureOne(), CatalogType::luminar4(),
            CatalogType::lightroom()};
  }
  auto destinations = conversionDestinations(source).value_or(std::vector<CatalogType>{});
  // Luminar Neo is written wherever Luminar AI is: the same catalog without edit states.
  const auto ai = std::find_if(destinations.begin(), destinations.end(), [](const CatalogType& kind) {
    return kind.rawValue() == CatalogType::luminarAI().rawValue();
  });
  if (ai != destinations.end()) destinations.insert(ai + 1, CatalogType::luminarNeo());
  const bool hasFolders = std::any_of(destinations.begin(), destinations.end(), [](const CatalogType& kind) {
    return kind.rawValue() == CatalogType::fileSystem().rawValue();
  });
  if (!hasFolders) destinations.push_back(CatalogType::fileSystem());
  return destinations;
}

bool canRunConversion(const CatalogType& source, const CatalogType& destination) {
  const auto destinations = availableDestinations(source);
  return std::any_of(destinations.begin(), destinations.end(),
                     [&](const CatalogType& kind) { return kind.rawValue() == destination.rawValue(); });
}

}  // namespace tremoline::kit
