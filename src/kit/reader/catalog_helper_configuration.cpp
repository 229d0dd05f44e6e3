/*
 * Builds reader options, keeps them in an ordered list, and converts SQLite journal modes from
 * numbers and keywords. The text from description() is an option's identity: adding, removing and
 * looking up an option render it and compare strings, so changing a text changes which options
 * count as equal. Journal keywords are parsed by comparing against name(), which keeps the
 * spelling in one place.
 */
#include "kit/reader/catalog_helper_configuration.h"

#include <algorithm>
#include <cctype>

namespace tremoline::kit {

CatalogHelperConfigurationOption CatalogHelperConfigurationOption::finderFilterOnSideCar(
    std::vector<SideCarType> kinds) {
  CatalogHelperConfigurationOption option(Case::finderFilterOnSideCar);
  option.sideCarTypes_ = std::move(kinds);
  return option;
}

// The validator is shared with the caller and is what the option carries besides its case;
// description() does not reflect it.
CatalogHelperConfigurationOption CatalogHelperConfigurationOption::stopRecursionForFolders(
    std::shared_ptr<RecursiveFoldersScannerDelegate> validator) {
  CatalogHelperConfigurationOption option(Case::stopRecursionForFolders);
  option.validator_ = std::move(validator);
  return option;
}

std::string CatalogHelperConfigurationOption::description() const {
  switch (case_) {
    case Case::finderFilterOnSideCar: {
      // The kinds are written by their case numbers, so two lists render alike exactly when they hold
      // the same kinds in the same order.
      std::string list = "[";
      // Kinds 1 and 3 give "[1, 3]", while 3 and 1 give "[3, 1]", a different option; an empty
      // list gives "[]".
      for (std::size_t i = 0; i < sideCarTypes_.size(); ++i) {
        if (i > 0) list += ", ";
        list += std::to_string(static_cast<int>(sideCarTypes_[i]));
      }
      return "finderFilterOnSideCar " + list + "]";
    }
    case Case::stopRecursionForFolders:
      // The text is the same for every validator, so two such options are equal and adding a
      // second one with replace swaps the validator in place.
      return "stopRecursionForFolders with a condition";
    case Case::skipReadMetadataFromDisk:
      return "skipReadMetadataFromDisk";
    case Case::restrictMetadataFromDiskToGeometry:
      return "restrictMetadataFromDiskToGeometry";
    case Case::skipReadRawDataFromDisk:
      return "skipReadRawDataFromDisk";
    case Case::skipProgressMonitoring:
      return "skipProgressMonitoring";
    case Case::skipReadAdjustments:
      return "skipReadAdjustments";
    case Case::populateIPTCLocationFromGPS:
      return "populateIPTCLocationFromGPS";
    case Case::processPhotoStreams:
      return "processPhotoStreams";
    case Case::processAllPhotosInPairs:
      return "processAllPhotosInPairs";
    case Case::finderExcludeXmpVersion:
      return "finderExcludeXmpVersion";
    case Case::finderExcludeVersionWithoutAppSpecificSideCar:
      return "finderExcludeVersionWithNoSideCar";
    case Case::useAppleAPIifPossible:
      return "useAppleAPIifPossible";
  }
  return {};
}

void CatalogHelperConfiguration::add(const CatalogHelperConfigurationOption& option, bool replace) {
  auto text = option.description();
  for (auto& existing : backingArray) {
    if (existing.description() == text) {
      // Without replace the existing option and its payload stay, and the new one is dropped
      // rather than appended.
      if (replace) existing = option;
      return;
    }
  }
  backingArray.push_back(option);
}

void CatalogHelperConfiguration::remove(const CatalogHelperConfigurationOption& option) {
  auto text = option.description();
  auto it = std::find_if(backingArray.begin(), backingArray.end(),
                         [&](const CatalogHelperConfigurationOption& o) { return o.description() == text; });
  if (it != backingArray.end()) backingArray.erase(it);
}

bool CatalogHelperConfiguration::contains(const CatalogHelperConfigurationOption& option) const {
  auto text = option.description();
  return std::any_of(backingArray.begin(), backingArray.end(),
                     [&](const CatalogHelperConfigurationOption& o) { return o.description() == text; });
}

// Ignores payloads: it finds a finderFilterOnSideCar option whatever kinds it lists, where the
// overload above needs the same list.
bool CatalogHelperConfiguration::contains(CatalogHelperConfigurationOption::Case optionCase) const {
  return std::any_of(backingArray.begin(), backingArray.end(),
                     [&](const CatalogHelperConfigurationOption& o) { return o.optionCase() == optionCase; });
}

std::optional<SQLJournalMode> sqlJournalModeFromRawValue(int raw) {
  // The bounds are the first and last enumerator values, so -1 and 5 give no mode; a new mode must
  // raise the limit here and in the loop of sqlJournalModeFromName.
  if (raw < 0 || raw > 4) return std::nullopt;
  return static_cast<SQLJournalMode>(raw);
}

std::optional<SQLJournalMode> sqlJournalModeFromName(std::string_view text) {
  std::string upper(text);
  // The unsigned char parameter matters because std::toupper is undefined for negative values
  // other than EOF.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  for (int raw = 0; raw <= 4; ++raw) {
    auto mode = static_cast<SQLJournalMode>(raw);
    // "wal" becomes "WAL" and matches at raw 0; the whole text must match, so surrounding spaces
    // or an empty text give no mode.
    if (upper == name(mode)) return mode;
  }
  return std::nullopt;
}

std::string_view name(SQLJournalMode mode) {
  switch (mode) {
    case SQLJournalMode::WAL:
      return "WAL";
    case SQLJournalMode::DELETE:
      return "DELETE";
    case SQLJournalMode::OFF:
      return "OFF";
    case SQLJournalMode::TRUNCATE:
      return "TRUNCATE";
    case SQLJournalMode::PERSIST:
      return "PERSIST";
  }
  // Reached only by a value cast from outside the enumerators.
  return "DELETE";
}

}  // namespace tremoline::kit
