#include "app/settings_pane_model.h"

#include "kit/folders/folders_catalog_creator.h"
#include "platform/resources/string_table.h"

namespace tremoline::app {

std::vector<PaneRow> paneRows(const Destination& destination, const ConversionOptions& options,
                              const std::optional<kit::CatalogType>& source) {
  std::vector<PaneRow> rows;
  for (const auto& id : destination.optionIds) {
    const auto* option = DestinationTable::option(id);
    if (option == nullptr) continue;
    PaneRow row{option, true, {}, option->read(options)};
    if (!option->dependsOn.empty()) {
      const auto* master = DestinationTable::option(option->dependsOn);
      row.visible = !(master && destination.offers(master->id) && master->read(options) == option->inactiveWhen);
    }
    if (option->kind == OptionKind::toggle) {
      row.enabledValues = {"yes", "no"};
    } else if (option->id == "layout") {
      for (const auto& value : option->values) {
        const auto layout = kit::folderLayoutTypeFromName(value);
        if (!source) continue;
        if (layout && kit::isProjectBased(*layout) && !source->enablesExtendedFolderExportOptions()) continue;
        row.enabledValues.push_back(value);
      }
    } else {
      row.enabledValues = option->values;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

PhotosLibraryPane photosLibraryPane(const ConversionOptions& options) {
  PhotosLibraryPane pane;
  pane.embedMedia = options.embedMediaInLibrary;
  pane.copyReferencedMasters = options.copyReferencedMasterFiles;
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

std::string photosLibraryVersionForTag(std::optional<int> tag) {
  return !tag || *tag == 0 ? kPhotosBigSurLibrary : kPhotosMontereyLibrary;
}

void applyPhotosPaneChange(ConversionOptions& options, PhotosPaneChange change) {
  switch (change) {
    case PhotosPaneChange::libraryVersion:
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

std::string previewNamingExample(const std::string& suffix) {
  std::string trimmed = suffix;
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t' || trimmed.back() == '\n')) {
    trimmed.pop_back();
  }
  if (suffix.empty()) return "Filename will be the same as master (with .jpg extension)";
  return "e.g. DSC00123.jpg \xE2\x9F\xB6 DSC00123" + trimmed + ".jpg";
}

}  // namespace tremoline::app
