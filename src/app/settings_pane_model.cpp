/*
 * Works out what the settings pane shows for a destination and applies the user's changes to the
 * conversion options. Rows and pane states are snapshots computed from the options, so they must
 * be built again after changePaneValue alters them. That function stores the new value first and
 * then settles the choices that exclude each other, while the functions that build rows and panes
 * only read.
 */
#include "app/settings_pane_model.h"

#include <algorithm>
#include <cctype>

#include "app/conversion_screen_model.h"
#include "kit/folders/folders_catalog_creator.h"
#include "platform/resources/string_table.h"

namespace tremoline::app {

// Yields one row per option id the table knows, in the destination's order. Hidden rows are
// returned too, so a caller has to look at `visible`.
std::vector<PaneRow> paneRows(const Destination& destination, const ConversionOptions& options,
                              const std::optional<kit::CatalogType>& source) {
  std::vector<PaneRow> rows;
  for (const auto& id : destination.optionIds) {
    const auto* option = DestinationTable::option(id);
    if (option == nullptr) continue;
    PaneRow row{option, true, {}, option->read(options)};
    if (!option->dependsOn.empty()) {
      const auto* master = DestinationTable::option(option->dependsOn);
      // Hides the row only if the destination offers the governing option and that option holds
      // the inactive value; with no such option on offer, the row stays. The checks below can only
      // hide a row, never show it again.
      row.visible = !(master && destination.offers(master->id) && master->read(options) == option->inactiveWhen);
    }
    // The apply-to-version-name box says nothing while there is no suffix to apply.
    if (option->id == "preview-suffix-in-version-name" && options.previewFileNameSuffix.empty()) row.visible = false;
    // The files of a folder tree are all referenced: a sidecar goes only beside a copy.
    if (option->id == "xmp" && source && source->isFolderTree() && !options.copyReferencedMasterFiles)
      row.visible = false;
    // Likewise its videos: none is copied, so none goes into a folder tree of their own.
    if (option->id == "separate-videos" && source && source->isFolderTree() && !options.copyReferencedMasterFiles)
      row.visible = false;
    // Tested before the option's kind, so a refused row keeps an empty list of values even when it
    // is a toggle.
    if (destination.sourceRefusal && destination.sourceRefusal(option->id, source)) {
      // Shown, but nothing to choose: the source's own edits come as they are (Luminar into Luminar).
      row.refused = true;
    } else if (option->kind == OptionKind::toggle) {
      row.enabledValues = {"yes", "no"};
    } else if (option->id == "layout") {
      for (const auto& value : option->values) {
        const auto layout = kit::folderLayoutTypeFromName(value);
        // Without a known source no layout is enabled, and the row's list stays empty.
        if (!source) continue;
        // A layout name that does not parse is kept; only recognised project-based layouts depend
        // on the source.
        if (layout && kit::isProjectBased(*layout) && !source->enablesExtendedFolderExportOptions()) continue;
        row.enabledValues.push_back(value);
      }
    } else if (option->id == "gps") {
      // The position is written into copies only: a rule naming copies the run does not make is none.
      const bool masters = options.copyReferencedMasterFiles;
      const bool previews = options.previewImportType != kit::PreviewImportType::Never;
      for (const auto& value : option->values) {
        // With master copies off and previews on, "masters" is dropped while "previews" and "all"
        // stay; "all" goes only when neither kind of copy is made.
        if ((value == "masters" && !masters) || (value == "previews" && !previews) ||
            (value == "all" && !masters && !previews))
          continue;
        row.enabledValues.push_back(value);
      }
    } else {
      row.enabledValues = option->values;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Any text counts as choosable, even an empty one. Other kinds compare the canonical form of the
// stored value with the enabled ones, so a value that the source or another option rules out gives
// false.
bool PaneRow::holdsChoosableValue() const {
  if (refused) return false;
  if (option->kind == OptionKind::text) return true;
  return std::find(enabledValues.begin(), enabledValues.end(), option->canonical(value)) != enabledValues.end();
}

PhotosLibraryPane photosLibraryPane(const ConversionOptions& options) {
  PhotosLibraryPane pane;
  pane.embedMedia = options.embedMediaInLibrary;
  pane.copyReferencedMasters = options.copyReferencedMasterFiles;
  // The folder layout can be chosen only while media stays outside the library.
  pane.layoutEnabled = !options.embedMediaInLibrary;
  pane.bigSurWarning = platform::localized("ApplePhotos.LibraryDestination.BigSurWarning");
  if (options.targetLibraryVersion == kPhotosBigSurLibrary) {
    pane.embedMediaEnabled = false;
    pane.copyReferencedMastersEnabled = false;
    pane.showsBigSurWarning = true;
    pane.explanation = platform::localized("ApplePhotos.LibraryDestination.BigSur");
  } else {
    pane.explanation = platform::localized("ApplePhotos.LibraryDestination.Monterey");
  }
  return pane;
}

// No tag and tag 0 both mean the Big Sur library; any other number, such as 1, means Monterey.
std::string photosLibraryVersionForTag(std::optional<int> tag) {
  return !tag || *tag == 0 ? kPhotosBigSurLibrary : kPhotosMontereyLibrary;
}

// Expects the changed value to be in `options` already. Embedding and copying exclude each other,
// and the one just switched on wins; switching one off leaves the other as it was.
void applyPhotosPaneChange(ConversionOptions& options, PhotosPaneChange change) {
  switch (change) {
    case PhotosPaneChange::libraryVersion:
      // Only Big Sur forces values; choosing another version keeps the current ones.
      if (options.targetLibraryVersion != kPhotosBigSurLibrary) return;
      options.embedMediaInLibrary = true;
      options.copyReferencedMasterFiles = false;
      return;
    case PhotosPaneChange::embedMedia:
      if (options.embedMediaInLibrary) options.copyReferencedMasterFiles = false;
      return;
    case PhotosPaneChange::copyReferencedMasters:
      if (options.copyReferencedMasterFiles) options.embedMediaInLibrary = false;
      return;
  }
}

bool changePaneValue(const Destination& destination, ConversionOptions& options, const std::string& optionId,
                     const std::string& value) {
  // An option that is not offered is turned down before anything is written, and a failed set
  // skips the adjustments below.
  if (!destination.offers(optionId) || !setPaneValue(options, optionId, value)) return false;
  if (destination.kind == kit::CatalogType::newApplePhotos()) {
    if (optionId == "embed") applyPhotosPaneChange(options, PhotosPaneChange::embedMedia);
    if (optionId == "copy") applyPhotosPaneChange(options, PhotosPaneChange::copyReferencedMasters);
    if (optionId == "photos-version") applyPhotosPaneChange(options, PhotosPaneChange::libraryVersion);
  }
  // The referenced folders are offered afresh whenever the copy choice changes.
  if (optionId == "copy" && destination.offers("reference-folders")) options.createReferencedFolders = false;
  return true;
}

std::string previewNamingExample(const std::string& suffix) {
  std::string trimmed = suffix;
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
  // Tests the suffix as typed, whereas the example uses it without trailing spaces: "_edit " gives
  // DSC00123_edit.jpg.
  if (suffix.empty()) return platform::localized("Filename will be the same as master (with .jpg extension)");
  return platform::formatText("%@ DSC00123.jpg \xE2\x9F\xB6 DSC00123%@.jpg", {platform::localized("e.g."), trimmed});
}

}  // namespace tremoline::app
