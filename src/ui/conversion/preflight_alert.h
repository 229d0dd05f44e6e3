#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "app/conversion_session.h"
#include "app/located_folders.h"
#include "kit/model/catalog_type.h"
#include "ui/conversion/alert_sheet.h"

namespace tremoline::ui {

/// A pre-flight question as its alert shows it: style, title, message and buttons, each in the words
/// of the string tables, and one "Locate…" row per offline volume or missing master folder.
struct PreflightAlert {
  AlertSheet::Style style = AlertSheet::Style::warning;
  QString title;
  QString message;
  /// In the alert's order; the first is the default. The id of a button is the session's answer.
  std::vector<AlertSheet::Button> buttons = {};
  std::vector<AlertSheet::Row> rows = {};
  /// The button Escape presses: the one that stops the run.
  int escape = -1;
};

/// The alert of `question` for a catalog of kind `source`; `located` marks the rows whose place was
/// chosen already. The id of a row is its position in `question.locatable`.
PreflightAlert preflightAlert(const app::SessionQuestion& question, const std::optional<kit::CatalogType>& source,
                              const app::LocatedCatalog& located = {});

/// " • Photos Disk (1234 masters)": a line of the volume list of the volume alerts.
QString offlineVolumeLine(const app::LocatableItem& volume);

}  // namespace tremoline::ui
