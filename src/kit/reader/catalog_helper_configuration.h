#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::kit {

/// Side-car kinds of the folder reader, defined with the sidecar readers.
enum class SideCarType;
/// Decides, per folder, whether the folder scanner descends; defined with the folder-tree readers.
class RecursiveFoldersScannerDelegate;

/// A textual description and equality; options compare by their descriptions.
class ConfigurationOption {
 public:
  virtual ~ConfigurationOption() = default;
  virtual std::string description() const = 0;
};

/// One switch of a reader's configuration.
class CatalogHelperConfigurationOption : public ConfigurationOption {
 public:
  enum class Case {
    finderFilterOnSideCar,
    stopRecursionForFolders,
    skipReadMetadataFromDisk,
    restrictMetadataFromDiskToGeometry,
    skipReadRawDataFromDisk,
    skipProgressMonitoring,
    skipReadAdjustments,
    populateIPTCLocationFromGPS,
    processPhotoStreams,
    processAllPhotosInPairs,
    finderExcludeXmpVersion,
    finderExcludeVersionWithoutAppSpecificSideCar,
    useAppleAPIifPossible,
  };

  /// A case without payload (not finderFilterOnSideCar or stopRecursionForFolders).
  explicit CatalogHelperConfigurationOption(Case optionCase) : case_(optionCase) {}
  static CatalogHelperConfigurationOption finderFilterOnSideCar(std::vector<SideCarType> kinds);
  static CatalogHelperConfigurationOption stopRecursionForFolders(
      std::shared_ptr<RecursiveFoldersScannerDelegate> validator);

  Case optionCase() const { return case_; }
  const std::vector<SideCarType>& sideCarTypes() const { return sideCarTypes_; }
  const std::shared_ptr<RecursiveFoldersScannerDelegate>& validator() const { return validator_; }

  /// "skipReadMetadataFromDisk", "finderFilterOnSideCar [1, 3]" ... (see the source for each case).
  std::string description() const override;
  bool operator==(const CatalogHelperConfigurationOption& other) const { return description() == other.description(); }

 private:
  Case case_;
  std::vector<SideCarType> sideCarTypes_;
  std::shared_ptr<RecursiveFoldersScannerDelegate> validator_;
};

/// A reader's ordered list of options.
class CatalogHelperConfiguration {
 public:
  using value_type = CatalogHelperConfigurationOption;
  using iterator = std::vector<CatalogHelperConfigurationOption>::iterator;
  using const_iterator = std::vector<CatalogHelperConfigurationOption>::const_iterator;

  CatalogHelperConfiguration() = default;
  CatalogHelperConfiguration(std::initializer_list<CatalogHelperConfigurationOption> options) : backingArray(options) {}
  explicit CatalogHelperConfiguration(std::vector<CatalogHelperConfigurationOption> options)
      : backingArray(std::move(options)) {}

  std::vector<CatalogHelperConfigurationOption> backingArray;

  /// Replaces the first option with the same description in place (when `replace`), or appends.
  void add(const CatalogHelperConfigurationOption& option, bool replace = true);
  /// Removes the first option with the same description.
  void remove(const CatalogHelperConfigurationOption& option);
  bool contains(const CatalogHelperConfigurationOption& option) const;
  bool contains(CatalogHelperConfigurationOption::Case optionCase) const;

  std::size_t size() const { return backingArray.size(); }
  bool empty() const { return backingArray.empty(); }
  iterator begin() { return backingArray.begin(); }
  iterator end() { return backingArray.end(); }
  const_iterator begin() const { return backingArray.begin(); }
  const_iterator end() const { return backingArray.end(); }
  CatalogHelperConfigurationOption& operator[](std::size_t i) { return backingArray[i]; }
  const CatalogHelperConfigurationOption& operator[](std::size_t i) const { return backingArray[i]; }
};

/// How a reader opens its catalog.
enum class CatalogLoadingHint { standard, failable, forceCopy, migration };

/// Which progress a registered block follows.
enum class ProgressScope { masterScanning, versionScanning, videoScanning };
enum class ProgressMode { reportIndefinitely, forCurrentlyOutstandingWork };

/// A folder under which masters (or videos) lie.
struct MasterRootFolder {
  std::string path;
  bool operator==(const MasterRootFolder&) const = default;
};

/// SQLite journal modes; the case names are the keywords.
enum class SQLJournalMode : int { WAL = 0, DELETE = 1, OFF = 2, TRUNCATE = 3, PERSIST = 4 };
std::optional<SQLJournalMode> sqlJournalModeFromRawValue(int raw);
/// Case-insensitive keyword.
std::optional<SQLJournalMode> sqlJournalModeFromName(std::string_view name);
std::string_view name(SQLJournalMode mode);

}  // namespace tremoline::kit

template <>
struct std::hash<tremoline::kit::MasterRootFolder> {
  std::size_t operator()(const tremoline::kit::MasterRootFolder& folder) const noexcept {
    return std::hash<std::string>()(folder.path);
  }
};
