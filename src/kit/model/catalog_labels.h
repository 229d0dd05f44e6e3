#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/metadata/photo_color_tag.h"

namespace tremoline::kit {

/// Progress of reading a catalog.
struct CatalogReadingProgress {
  std::optional<std::string> message;
  std::optional<double> progress;
  bool operator==(const CatalogReadingProgress&) const = default;
};

/// Cloud-storage use of a catalog.
struct CatalogCloudUsage {
  bool isActive = false;
  std::int64_t mastersToDownload = 0;
  std::int64_t mastersOnDisk = 0;
  std::int64_t sizeOfMastersToDownload = 0;
  bool operator==(const CatalogCloudUsage&) const = default;
};

/// Photo counts of a catalog.
struct CatalogPhotoCount {
  std::int64_t rawMasterCount = 0;
  std::int64_t jpegMasterCount = 0;
  std::int64_t otherMasterCount = 0;
  std::int64_t dualFormatMasterCount = 0;
  std::int64_t versionCount = 0;

  std::int64_t masterCount() const { return rawMasterCount + jpegMasterCount + otherMasterCount; }
  std::int64_t uniqueMasterCount() const { return masterCount() - dualFormatMasterCount; }
  /// "masterCount", "versionCount", "rawMasterCount", "jpegMasterCount", "otherMasterCount",
  /// "dualFormatMasterCount".
  std::map<std::string, std::int64_t> dictionary() const;
  bool operator==(const CatalogPhotoCount&) const = default;
};

/// The Live Photo motions a catalog keeps as videos of their own, and their versions.
struct PairedMotionCount {
  std::int64_t masters = 0;
  std::int64_t versions = 0;
};

/// Video counts of a catalog.
struct CatalogVideoCount {
  std::int64_t supportedVideoCount = 0;
  std::int64_t unsupportedVideoCount = 0;
  std::int64_t otherVideoCount = 0;
  std::int64_t versionCount = 0;

  std::int64_t masterVideoCount() const { return supportedVideoCount + unsupportedVideoCount + otherVideoCount; }
  /// Leaves out the motions, which writers count with their stills.
  void leaveOut(const PairedMotionCount& motions);
  /// "masterVideoCount", "versionCount", "supportedVideoCount", "unsupportedVideoCount", "otherVideoCount".
  std::map<std::string, std::int64_t> dictionary() const;
  bool operator==(const CatalogVideoCount&) const = default;
};

/// Pick flag of a version.
enum class PhotoStatusFlag : int { rejected = -1, none = 0, picked = 1 };
const std::vector<PhotoStatusFlag>& allPhotoStatusFlags();
int rawValue(PhotoStatusFlag flag);
std::optional<PhotoStatusFlag> photoStatusFlagFromRawValue(int raw);

/// The kinds of catalog object.
enum class CatalogObjectType {
  library,
  master,
  version,
  videoMaster,
  videoVersion,
  importSession,
  album,
  face,
  project,
  folder,
  keyword,
  preset,
  adjustment,
  stack,
  preview,
};
/// The localised type name; empty for importSession, project, folder, keyword, preset, adjustment.
std::string localizedName(CatalogObjectType type);

/// Names one object of a catalog in an issue of a conversion result.
struct CatalogObjectProxy {
  enum class Case {
    library,
    master,
    version,
    videoMaster,
    videoVersion,
    preview,
    importSession,
    album,
    face,
    project,
    folder,
    keyword,
    preset,
    adjustment,
    stack,
    task,
    taskError,
    fileOnDisk,
  };
  Case kind = Case::library;
  /// `name` (or `fileName` of videoMaster); the `path` of fileOnDisk.
  std::string name;
  /// taskError's description.
  std::string description;
  /// taskError's object; a video's item in the making of a run's loss list: the uuid of its video,
  /// taken off before the report gets it.
  std::optional<std::string> object;
  /// importSession's date.
  std::optional<std::chrono::system_clock::time_point> date;
  /// fileOnDisk's reference.
  std::shared_ptr<const CatalogObjectProxy> reference;

  static CatalogObjectProxy named(Case kind, std::string name);
  static CatalogObjectProxy importSession(std::chrono::system_clock::time_point date);
  static CatalogObjectProxy taskError(std::string name, std::string description, std::optional<std::string> object);
  static CatalogObjectProxy fileOnDisk(CatalogObjectProxy reference, std::string path);

  /// The localised name of the case's type; for task and taskError the payload's name.
  std::string localizedTypeName() const;
  /// The payload's text; "Import <ISO date in UTC>Z" for importSession; the reference's for fileOnDisk.
  std::string displayName() const;

  bool operator==(const CatalogObjectProxy& other) const;
  std::size_t hash() const;
};

}  // namespace tremoline::kit

template <>
struct std::hash<tremoline::kit::CatalogObjectProxy> {
  std::size_t operator()(const tremoline::kit::CatalogObjectProxy& proxy) const noexcept { return proxy.hash(); }
};
