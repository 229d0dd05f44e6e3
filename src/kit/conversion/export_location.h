#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/conversion/distinct_folder_names.h"
#include "kit/model/catalog_type.h"

namespace tremoline::kit {

class CatalogEntity;
class MasterCatalogObject;

/// One destination folder of copied files, with the lower-cased names already placed in it.
class ExportLocation {
 public:
  /// A root location: empty path, the given record, no "new" flag.
  explicit ExportLocation(std::shared_ptr<CatalogEntity> rootEntity);
  ExportLocation(std::string relativePath, std::shared_ptr<CatalogEntity> entity, std::optional<bool> entityIsNew);

  /// Folder path relative to the export root; empty for the root folder.
  const std::string& relativePath() const { return relativePath_; }
  const std::shared_ptr<CatalogEntity>& entity() const { return entity_; }
  std::optional<bool> entityIsNew() const { return entityIsNew_; }
  const std::set<std::string>& fileNames() const { return fileNames_; }
  bool holds(const std::string& lowercasedName) const { return fileNames_.count(lowercasedName) > 0; }
  void insert(const std::string& lowercasedName) { fileNames_.insert(lowercasedName); }

 private:
  std::string relativePath_;
  std::shared_ptr<CatalogEntity> entity_;
  std::optional<bool> entityIsNew_;
  std::set<std::string> fileNames_;
};

/// The location chosen for a file, and whether this call made it (the caller then creates the folder).
struct ExportLocationChoice {
  std::shared_ptr<ExportLocation> location;
  bool created = false;
};

/// Makes the destination record of a folder from its relative path: the record and whether it is new.
using ExportLocationBuilder =
    std::function<std::pair<std::shared_ptr<CatalogEntity>, bool>(const std::string& relativePath)>;

/// Decides the folder of each copied file, keeping names unique (without case) in every folder.
class ExportLocationManager {
 public:
  virtual ~ExportLocationManager() = default;
  /// None when the item has no file name.
  virtual std::optional<ExportLocationChoice> location(const MasterCatalogObject& item,
                                                       const std::shared_ptr<ExportLocation>& root,
                                                       bool ignoringDuplicates) = 0;
  /// Project folders named as the run's other layouts name them (its videos', its previews').
  void shareProjectFolders(DistinctFolderNamesPtr names) { projectFolders_ = std::move(names); }

 protected:
  // One folder per project name, whatever names making them safe or a Mac's disk would merge.
  DistinctFolderNamesPtr projectFolders_ = std::make_shared<DistinctFolderNames>();
};

enum class FlatExportLocationManagerStyle : int { Flat = 0, Project = 1 };
enum class CaptureDateExportLocationManagerStyle : int {
  Year = 0,
  YearMonth = 1,
  YearMonthDay = 2,
  ProjectYearMonth = 3,
  ProjectYearMonthDay = 4,
  Project = 5,
  YearYearMonthDay = 6,
};

/// One flat folder, or one folder per project.
class FlatExportLocationManager final : public ExportLocationManager {
 public:
  FlatExportLocationManager(ExportLocationBuilder building, std::optional<CatalogType> catalogType,
                            FlatExportLocationManagerStyle style);
  std::optional<ExportLocationChoice> location(const MasterCatalogObject& item,
                                               const std::shared_ptr<ExportLocation>& root,
                                               bool ignoringDuplicates) override;

 private:
  std::map<std::string, std::vector<std::shared_ptr<ExportLocation>>> locations_;
  ExportLocationBuilder building_;
  std::optional<CatalogType> catalogType_;
  FlatExportLocationManagerStyle style_;
};

/// Folders by capture date (optionally under the project).
class CaptureDateExportLocationManager final : public ExportLocationManager {
 public:
  CaptureDateExportLocationManager(ExportLocationBuilder building, CaptureDateExportLocationManagerStyle style,
                                   std::optional<CatalogType> catalogType);
  std::optional<ExportLocationChoice> location(const MasterCatalogObject& item,
                                               const std::shared_ptr<ExportLocation>& root,
                                               bool ignoringDuplicates) override;

 private:
  ExportLocationBuilder building_;
  CaptureDateExportLocationManagerStyle style_;
  std::map<std::string, std::vector<std::shared_ptr<ExportLocation>>> locations_;
  std::optional<CatalogType> catalogType_;
};

/// A name from a catalog made safe as one path component: no "/", no control characters, never "." or "..".
std::string sanitizedPathComponent(const std::string& name);

/// The folder of items without a capture date in every dated layout: a name every file system
/// accepts (no "?", which Windows and exFAT refuse).
inline constexpr const char* kUndatedFolderName = "Undated";
/// One component of a date folder: the year in four digits, a month or day in two ("2021", "03"),
/// so the folders sort by date.
std::string dateFolderName(int number, int digits);

}  // namespace tremoline::kit
