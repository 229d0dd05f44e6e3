/*
 * Turns stored option numbers into enum values and back, decides when a source preview is
 * imported, looks up the pre-flight checks of a destination, and builds the localized text of
 * creator errors. Input these lookups don't know comes back as an empty optional rather than an
 * exception, so callers have to test the result before using it. Setting a database's journal mode
 * follows the same pattern, with failures folded into an empty answer. The free functions keep no
 * state between calls; an error object carries its case, reason and name so that its text can be
 * built again later.
 */
#include "kit/conversion/catalog_creator.h"

#include <algorithm>
#include <cctype>

#include "core/db/database.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/engine_support.h"

namespace tremoline::kit {

using engine_detail::fillFormat;
using engine_detail::localized;

// These numbers are the ones fixed in the enum declarations, and the FromRawValue functions accept
// the same ones, so renumbering an enumerator changes what an already stored number means.
int rawValue(LibraryStructureExportType value) { return static_cast<int>(value); }
int rawValue(PreviewImportType value) { return static_cast<int>(value); }
int rawValue(PreviewImportQuality value) { return static_cast<int>(value); }
int rawValue(ExifBurnOption value) { return static_cast<int>(value); }
int rawValue(PresetsConversionType value) { return static_cast<int>(value); }

// Does nothing when the options name no folder or when the reader lacks the HasPresets capability;
// neither case is reported to the caller.
void loadSourcePresets(CatalogHelper& reader, const CatalogCreatorOptions& options) {
  const auto folder = options.sourcePresetsFolder();
  if (!folder) return;
  if (auto* presets = capability<HasPresets>(&reader)) presets->loadPresets(*folder);
}

namespace {
// Fits only enums whose values run from 0 to `last` without a gap, since any number in between is
// cast unchecked. With `last` 3, a raw 3 becomes PreviewImportType::Always and a raw 4 gives none.
template <class E>
std::optional<E> inRange(int raw, int last) {
  if (raw < 0 || raw > last) return std::nullopt;
  return static_cast<E>(raw);
}
}  // namespace

// The second argument is the highest enumerator's value, here SeparateAlbumsAndProjects; an
// enumerator added at the end is refused until this number is raised too.
std::optional<LibraryStructureExportType> libraryStructureExportTypeFromRawValue(int raw) {
  return inRange<LibraryStructureExportType>(raw, 1);
}
std::optional<PreviewImportType> previewImportTypeFromRawValue(int raw) { return inRange<PreviewImportType>(raw, 3); }
std::optional<PreviewImportQuality> previewImportQualityFromRawValue(int raw) {
  return inRange<PreviewImportQuality>(raw, 2);
}
std::optional<ExifBurnOption> exifBurnOptionFromRawValue(int raw) { return inRange<ExifBurnOption>(raw, 3); }
std::optional<PresetsConversionType> presetsConversionTypeFromRawValue(int raw) {
  return inRange<PresetsConversionType>(raw, 2);
}

// An approximate conversion gets its preview under WhenApproximateOrLossy but not under WhenLossy;
// one with losses gets it under both. Any other quality gets one only under Always.
bool shouldImportPreview(PreviewImportType type, AdjustmentConversionQuality quality) {
  switch (type) {
    case PreviewImportType::Never:
      return false;
    case PreviewImportType::WhenApproximateOrLossy:
      return quality == AdjustmentConversionQuality::withLosses || quality == AdjustmentConversionQuality::approximate;
    case PreviewImportType::WhenLossy:
      return quality == AdjustmentConversionQuality::withLosses;
    case PreviewImportType::Always:
      return true;
  }
  // Reached only when `type` holds a number that is none of the enumerators; no preview is
  // imported then.
  return false;
}

std::string localizedDescription(PreviewImportType type) {
  switch (type) {
    case PreviewImportType::Never:
      return localized("CatalogCreator.PreviewImportType.Never.localizedDescription");
    case PreviewImportType::WhenApproximateOrLossy:
      return localized("CatalogCreator.PreviewImportType.WhenApproximateOrLossy.localizedDescription");
    case PreviewImportType::WhenLossy:
      return localized("CatalogCreator.PreviewImportType.WhenLossy.localizedDescription");
    case PreviewImportType::Always:
      return localized("CatalogCreator.PreviewImportType.Always.localizedDescription");
  }
  return {};
}

CatalogCreatorConstraintsHelper& CatalogCreatorConstraintsHelper::shared() {
  static CatalogCreatorConstraintsHelper instance;
  return instance;
}

std::optional<CatalogCreatorConstraints> CatalogCreatorConstraintsHelper::constraints(
    const CatalogType& destination) const {
  return constraints(static_cast<int>(destination.rawValue()));
}

// An empty result means the kind is not listed here, which differs from a set with no bits. The
// bits add up: the Capture One and Luminar kinds get 2 + 4 + 16 = 22, the MediaPro kinds 2 + 4 =
// 6, Lightroom 16 alone.
std::optional<CatalogCreatorConstraints> CatalogCreatorConstraintsHelper::constraints(int raw) const {
  using C = CatalogCreatorConstraints;
  switch (raw) {
    case 2:  // Lightroom
      return C{C::shouldHandleICloudAssets};
    case 8:   // Capture One catalog
    case 9:   // Capture One session
    case 7:   // Luminar 2018
    case 10:  // Luminar 3
    case 11:  // Luminar 4
    case 12:  // Luminar AI
    case 13:  // Luminar Neo
      return C{static_cast<uint16_t>(C::requiresAllVolumesOnlineCanProceed | C::requiresAllMastersSynced |
                                     C::shouldHandleICloudAssets)};
    case 202:  // iView MediaPro
    case 203:  // MediaPro
      return C{static_cast<uint16_t>(C::requiresAllVolumesOnlineCanProceed | C::requiresAllMastersSynced)};
    default:
      return std::nullopt;
  }
}

// The base class is initialized before the members, so `describe` reads `reason` and `name` while
// they are still intact; only afterwards are they moved into the fields. `describe` is static
// because no member exists yet at that point.
CatalogCreatorError::CatalogCreatorError(Case which, std::string reason, std::string name)
    : KitError(describe(which, reason, name)), case_(which), reason_(std::move(reason)), name_(std::move(name)) {}

std::string CatalogCreatorError::localizedDescription() const { return describe(case_, reason_, name_); }

std::string CatalogCreatorError::describe(Case which, const std::string& reason, const std::string& name) {
  const auto withReason = [&reason](const char* key) { return fillFormat(localized(key), {reason}); };
  switch (which) {
    case Case::invalidParameter:
      return withReason("CatalogCreator.Error.invalidParameter.localizedDescription");
    case Case::cannotInitialize:
      return withReason("CatalogCreator.Error.cannotInitialize.localizedDescription");
    case Case::cannotCreateDestination:
      return withReason("CatalogCreator.Error.cannotCreateDestination.localizedDescription");
    case Case::cannotCreateMaster:
      return withReason("CatalogCreator.Error.cannotCreateMaster.localizedDescription");
    case Case::cannotCreateVirtualCopy:
      return withReason("CatalogCreator.Error.cannotCreateVirtualCopy.localizedDescription");
    case Case::cannotCreateVideo:
      return withReason("CatalogCreator.Error.cannotCreateVideo.localizedDescription");
    case Case::cannotFindObject:
      return withReason("CatalogCreator.Error.cannotFindObject.localizedDescription");
    case Case::cannotCreateXMP:
      return withReason("CatalogCreator.Error.cannotCreateXMP.localizedDescription");
    case Case::cannotRunCreationSequence:
      return withReason("CatalogCreator.Error.cannotRunCreationSequence.localizedDescription");
    case Case::failedToRunTask:
      // The name goes in before the reason, the reverse of the constructor's parameter order, so
      // the localized format has to expect them this way round.
      return fillFormat(localized("CatalogCreator.Error.cannotRunTask.localizedDescription"), {name, reason});
    // This case and the two after it have fixed texts: a reason passed with them stays readable
    // through `reason()` but doesn't show in the message.
    case Case::unknownError:
      return localized("CatalogCreator.Error.unknownError.localizedDescription");
    case Case::cancelled:
      return localized("CatalogCreator.Error.cancelled.localizedDescription");
    case Case::inconsistentState:
      return localized("CatalogCreator.Error.inconsistentState.localizedDescription");
  }
  return {};
}

std::optional<SQLJournalMode> setJournalMode(SQLJournalMode mode, core::db::Database& db) {
  try {
    const auto answer = db.fetchValue<std::string>("PRAGMA journal_mode=" + std::string(name(mode)));
    if (!answer) return std::nullopt;
    return sqlJournalModeFromName(*answer);
  } catch (const std::exception&) {
    // A failed statement, such as a switch to WAL inside an open transaction, ends here and looks
    // the same to the caller as an answer without a row.
    return std::nullopt;
  }
}

}  // namespace tremoline::kit
