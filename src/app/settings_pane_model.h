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
};

/// The pane of `destination` for the options and the source kind (none before a catalog is chosen:
/// then no layout can be chosen at all), one row per option that reaches its writer, in pane order.
std::vector<PaneRow> paneRows(const Destination& destination, const ConversionOptions& options,
                              const std::optional<kit::CatalogType>& source);

/// The example under the preview-suffix field: "Filename will be the same as master (with .jpg
/// extension)" for an empty suffix, else "e.g. DSC00123.jpg ⟶ DSC00123<suffix>.jpg" with the suffix's
/// trailing white space left out.
std::string previewNamingExample(const std::string& suffix);

}  // namespace tremoline::app
