#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/conversion_options.h"
#include "app/destination_table.h"

namespace tremoline::app {

/// One row of a destination's settings pane, as the desktop program draws it.
struct PaneRow {
  const DestinationOption* option = nullptr;
  /// Hidden while what it depends on leaves it without effect (the preview rows while previews are never imported).
  bool visible = true;
  /// The values that can be chosen now (all of a toggle's or a text's); project layouts need a source with projects.
  std::vector<std::string> enabledValues;
  /// The current value as text.
  std::string value;
  /// The source leaves the option without effect, so it has nothing to choose.
  bool refused = false;

  /// Whether the current value is one the row lets the user choose now (any text the source takes).
  bool holdsChoosableValue() const;
};

/// The pane of `destination` for the options and the source kind (none before a catalog is chosen:
/// then no layout can be chosen at all), one row per option that reaches its writer, in pane order.
/// An option the source leaves without effect (previews of a Luminar source into Luminar) has
/// nothing to choose; the apply-to-version-name box hides while there is no suffix, the sidecar box
/// while a folder tree's files stay where they are, and a GPS rule needs the copies it writes into.
std::vector<PaneRow> paneRows(const Destination& destination, const ConversionOptions& options,
                              const std::optional<kit::CatalogType>& source);

/// The Apple Photos library a conversion makes, by the macOS generation that opens it: "v5" for
/// macOS Big Sur, "v6" for macOS Monterey and later (the default).
inline constexpr const char* kPhotosBigSurLibrary = "v5";
inline constexpr const char* kPhotosMontereyLibrary = "v6";

/// What the Apple Photos pane shows of where the photos go, for the options as they are.
struct PhotosLibraryPane {
  /// The two check boxes, on or off.
  bool embedMedia = false;
  bool copyReferencedMasters = true;
  /// Whether each can be changed now: a Big Sur library always holds its photos.
  bool embedMediaEnabled = true;
  bool copyReferencedMastersEnabled = true;
  /// The folder layout only orders copies beside the library.
  bool layoutEnabled = true;
  /// The warning under the version, shown for a Big Sur library.
  bool showsBigSurWarning = false;
  std::string bigSurWarning;
  /// What the chosen version means.
  std::string explanation;
};

/// The change the user made in the Apple Photos pane.
enum class PhotosPaneChange { embedMedia, copyReferencedMasters, libraryVersion };

/// The pane's state for the options.
PhotosLibraryPane photosLibraryPane(const ConversionOptions& options);
/// The library version of a chosen item: its tag 0 (or no item) Big Sur, any other Monterey.
std::string photosLibraryVersionForTag(std::optional<int> tag);
/// Carries one change through the options as the pane does: embedding turns copying off, copying
/// turns embedding off, a Big Sur library turns embedding on (and so copying off).
void applyPhotosPaneChange(ConversionOptions& options, PhotosPaneChange change);

/// Sets one option of `destination`'s pane as the user did (false when the value is not one it
/// takes) and carries the change through the rules between its options (Apple Photos: embedding,
/// copying and the library's generation; Luminar: a change of the copy choice clears the referenced
/// folders).
bool changePaneValue(const Destination& destination, ConversionOptions& options, const std::string& optionId,
                     const std::string& value);

/// The example under the preview-suffix field: the text of the key "Filename will be the same as
/// master (with .jpg extension)" for an empty suffix, else "<e.g.> DSC00123.jpg ⟶ DSC00123<suffix>.jpg"
/// (the key "e.g.") with the suffix's trailing white space left out.
std::string previewNamingExample(const std::string& suffix);

}  // namespace tremoline::app
