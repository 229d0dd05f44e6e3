#pragma once

#include <QWidget>
#include <map>
#include <optional>

#include "app/conversion_options.h"
#include "app/destination_table.h"
#include "kit/model/catalog_type.h"

class QLabel;

namespace tremoline::ui {

/// A destination's settings pane, built from the destination's rows of the table in their order.
/// Each control is bound both ways to the pane's options: a change writes the option, and every
/// change shows the options again as the table reads them (visibility, choosable values, value).
class SettingsViewController : public QWidget {
  Q_OBJECT
 public:
  SettingsViewController(const app::Destination& destination, std::optional<kit::CatalogType> source,
                         QWidget* parent = nullptr);

  const app::Destination& destination() const { return destination_; }
  const app::ConversionOptions& conversionOptions() const { return options_; }
  std::optional<kit::CatalogType> sourceCatalogType() const { return source_; }
  void setSourceCatalogType(std::optional<kit::CatalogType> source);
  /// Sets one option as the user would; false when the value is not one it takes.
  bool setValue(const std::string& optionId, const std::string& value);
  /// The control of an option ("option_<id>"); null when the pane has none.
  QWidget* control(const std::string& optionId) const;

 Q_SIGNALS:
  void optionsChanged();

 private:
  void build();
  void refresh();
  /// Puts back the default of every choice that cannot be chosen now; true when one changed.
  bool dropUnchoosableValues();
  void showPhotosLibrary();
  const app::Destination& destination_;
  std::optional<kit::CatalogType> source_;
  app::ConversionOptions options_;
  std::map<std::string, QWidget*> rows_;
  std::map<std::string, QWidget*> controls_;
  QLabel* example_ = nullptr;
  QLabel* explanation_ = nullptr;
  QLabel* bigSurWarning_ = nullptr;
};

/// The title of a choice's value: the string table's "SettingsPane.Value.<option>.<value>", else
/// "Year month day" from "year-month-day", a catalog generation ("v12") as its application's release.
QString valueTitle(const std::string& value, const std::string& optionId = {});
/// The label of an option: the string table's "SettingsPane.Option.<option>", else its help sentence.
QString optionTitle(const app::DestinationOption& option);
/// The identifier of a destination's folder-layout menu ("LRFolderExportOption"); none for Apple Photos,
/// whose menu offers every layout.
std::optional<QString> folderLayoutMenuIdentifier(const kit::CatalogType& destination);

}  // namespace tremoline::ui
