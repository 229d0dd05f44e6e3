/*
 * Builds a form from the option rows of a destination and keeps its controls in step with
 * options_, which holds the real state while the widgets mirror it. build creates the controls
 * once; refresh then reads the rows again and sets value, choosable items and visibility. User
 * input passes through setValue, which writes the option, drops values that can no longer be
 * chosen, refreshes and then signals. A change of source takes the same path without the first
 * write.
 */
#include "ui/conversion/settings_pane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <map>

#include "app/conversion_screen_model.h"
#include "app/settings_pane_model.h"
#include "platform/resources/string_table.h"
#include "ui/kit/fonts.h"
#include "ui/kit/localized.h"
#include "ui/kit/palette.h"
#include "ui/kit/widgets.h"
#include "ui/platform/app_logger.h"

namespace tremoline::ui {

QString valueTitle(const std::string& value, const std::string& optionId) {
  // The pane's own words for a choice's value, where the string table has them.
  const std::string key = "SettingsPane.Value." + optionId + "." + value;
  if (platform::StringTable::shared().contains(key)) return uiText(key);
  // A catalog generation ("v12") reads as its application's release.
  static const std::map<std::string, QString> generations{{"lightroom-version", "Lightroom Classic "},
                                                          {"captureone-version", "Capture One "}};
  // "v12" for "lightroom-version" gives "Lightroom Classic 12". A bare "v" has no number to show
  // and falls through to the general rule.
  if (const auto it = generations.find(optionId);
      it != generations.end() && value.size() > 1 && (value[0] == 'v' || value[0] == 'V')) {
    return it->second + QString::fromStdString(value.substr(1));
  }
  // Last resort: hyphens become blanks and the first letter is raised. The emptiness test guards
  // the access to title[0].
  QString title = QString::fromStdString(value);
  title.replace('-', ' ');
  if (!title.isEmpty()) title[0] = title[0].toUpper();
  return title;
}

QString optionTitle(const app::DestinationOption& option) {
  const std::string key = "SettingsPane.Option." + option.id;
  if (platform::StringTable::shared().contains(key)) return uiText(key);
  // An option without words of its own: its help sentence, up to its remark in brackets.
  QString help = QString::fromStdString(option.help);
  const int cut = help.indexOf(" (");
  // A help text "copy the masters (slow)" gives "Copy the masters". With no bracket cut is -1, and
  // with the bracket at the very start it is 0; both keep the whole sentence rather than an empty
  // title.
  if (cut > 0) help = help.left(cut);
  if (!help.isEmpty()) help[0] = help[0].toUpper();
  return help;
}

// Related destinations share one identifier. For a kind not listed the result is empty, and build
// then leaves the menu's property unset.
std::optional<QString> folderLayoutMenuIdentifier(const kit::CatalogType& destination) {
  using K = kit::CatalogType;
  if (destination == K::lightroom()) return QString("LRFolderExportOption");
  if (destination == K::captureOne() || destination == K::captureOneSession()) return QString("C1FolderExportOption");
  if (destination == K::luminar3() || destination == K::luminar4() || destination == K::luminarAI() ||
      destination == K::luminarNeo()) {
    return QString("LuminarFolderExportOption");
  }
  if (destination == K::fileSystem()) return QString("FSFolderExportOption");
  return std::nullopt;
}

// The pane keeps a reference to `destination`, which must outlive it, and starts from that
// destination's default options.
SettingsViewController::SettingsViewController(const app::Destination& destination,
                                               std::optional<kit::CatalogType> source, QWidget* parent)
    : QWidget(parent), destination_(destination), source_(std::move(source)), options_(destination.makeOptions()) {
  setObjectName(QString::fromStdString(destination.name) + "SettingsPane");
  setProperty("paneClass", QString::fromStdString(app::settingsPaneClass(destination.kind).value_or("")));
  setProperty("optionsClass", QString::fromStdString(destination.optionsClass));
  // refresh needs the layout and the controls_ map that build sets up, so the order is fixed.
  build();
  refresh();
}

void SettingsViewController::build() {
  auto* form = new QFormLayout(this);
  form->setContentsMargins(24, 16, 24, 16);
  form->setHorizontalSpacing(18);
  form->setVerticalSpacing(10);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Visibility is not looked at here: a hidden row gets its control too, and refresh shows it when
  // the options call for it.
  for (const auto& row : app::paneRows(destination_, options_, source_)) {
    const auto& option = *row.option;
    const QString id = QString::fromStdString(option.id);
    auto* holder = new QWidget(this);
    holder->setObjectName("row_" + id);
    auto* line = new QVBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    QWidget* control = nullptr;
    QLabel* label = nullptr;
    // The develop settings are a pop-up of two items, tag 1 transferring them and tag 0 not.
    const bool developPopUp = option.id == "develop";
    if (option.kind == app::OptionKind::toggle && !developPopUp) {
      auto* box = new QCheckBox(optionTitle(option), holder);
      // The id is captured by copy, so the handler does not lean on the loop's row.
      connect(box, &QCheckBox::toggled, this, [this, id = option.id](bool on) { setValue(id, on ? "yes" : "no"); });
      control = box;
    } else if (option.kind == app::OptionKind::choice || developPopUp) {
      auto* combo = new FlatPopUpButton(holder);
      const auto values = developPopUp ? std::vector<std::string>{"yes", "no"} : option.values;
      // The item shows the title but carries the raw value as its data; the handler and refresh
      // work with the data, so titles can be translated freely.
      for (const auto& value : values) combo->addItem(valueTitle(value, option.id), QString::fromStdString(value));
      if (option.id == "layout") {
        if (const auto menu = folderLayoutMenuIdentifier(destination_.kind))
          combo->setProperty("menuIdentifier", *menu);
      }
      // activated fires on a user's choice and not on setCurrentIndex, so refresh can move the
      // selection without coming back here.
      connect(combo, &QComboBox::activated, this, [this, combo, id = option.id](int index) {
        const auto value = combo->itemData(index).toString().toStdString();
        if (setValue(id, value) && id == "develop") {
          TREMOLINE_APP_LOG(
              debug, "--> change in shouldTransferDevelopSettings: " + std::string(value == "yes" ? "true" : "false"));
        }
      });
      control = combo;
      label = new QLabel(optionTitle(option), this);
    } else {
      // An option that is neither toggle nor choice is free text, written to the options at each
      // edit the user makes.
      auto* edit = new QLineEdit(holder);
      if (option.id == "name") edit->setPlaceholderText(uiText("SettingsPane.Placeholder.name"));
      connect(edit, &QLineEdit::textEdited, this,
              [this, id = option.id](const QString& text) { setValue(id, text.toStdString()); });
      control = edit;
      label = new QLabel(optionTitle(option), this);
    }
    control->setObjectName("option_" + id);
    control->setToolTip(QString::fromStdString(option.help));
    // Extra labels go into the same holder below the control, so they appear and vanish with its
    // row.
    line->addWidget(control);
    if (option.id == "photos-version") {
      // What the chosen library means, and the warning of a Big Sur library.
      explanation_ = new QLabel(holder);
      explanation_->setObjectName("libraryVersionExplanationLabel");
      explanation_->setWordWrap(true);
      QPalette quiet = explanation_->palette();
      quiet.setColor(QPalette::WindowText, namedColor("TextSecondary"));
      explanation_->setPalette(quiet);
      bigSurWarning_ = new QLabel(holder);
      bigSurWarning_->setObjectName("bigSurWarningLabel");
      bigSurWarning_->setWordWrap(true);
      QPalette warning = bigSurWarning_->palette();
      warning.setColor(QPalette::WindowText, namedColor("ConversionIconTint"));
      bigSurWarning_->setPalette(warning);
      line->addWidget(explanation_);
      line->addWidget(bigSurWarning_);
    }
    if (option.id == "preview-suffix") {
      example_ = new QLabel(holder);
      example_->setObjectName("previewNamingExample");
      QPalette palette = example_->palette();
      palette.setColor(QPalette::WindowText, namedColor("TextSecondary"));
      example_->setPalette(palette);
      line->addWidget(example_);
    }
    if (label != nullptr) {
      label->setObjectName("label_" + id);
      label->setBuddy(control);
      form->addRow(label, holder);
    } else {
      // A check box carries its own title, so the row has no label text.
      form->addRow(QString(), holder);
    }
    rows_[option.id] = holder;
    controls_[option.id] = control;
  }
}

void SettingsViewController::refresh() {
  auto* form = static_cast<QFormLayout*>(layout());
  for (const auto& row : app::paneRows(destination_, options_, source_)) {
    const auto found = controls_.find(row.option->id);
    if (found == controls_.end()) continue;
    QWidget* control = found->second;
    // setChecked emits toggled, which would call setValue and from there refresh again; the
    // blocker cuts that loop while the control is updated.
    const QSignalBlocker blocker(control);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
      box->setChecked(row.value == "yes");
      // No choosable value at all greys out the whole control.
      box->setEnabled(!row.enabledValues.empty());
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
      auto* model = qobject_cast<QStandardItemModel*>(combo->model());
      for (int i = 0; i < combo->count(); ++i) {
        const auto value = combo->itemData(i).toString().toStdString();
        const bool enabled =
            std::find(row.enabledValues.begin(), row.enabledValues.end(), value) != row.enabledValues.end();
        if (model != nullptr) model->item(i)->setEnabled(enabled);
        // The value is brought to its canonical form before it is compared with the item data, so
        // another accepted spelling still selects its item.
        if (value == row.option->canonical(row.value)) combo->setCurrentIndex(i);
      }
      combo->setEnabled(!row.enabledValues.empty());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      // refresh also runs while the user types. Setting an equal text again would throw the cursor
      // to the end, so an edit in the middle of a word would jump.
      if (edit->text().toStdString() != row.value) edit->setText(QString::fromStdString(row.value));
    }
    form->setRowVisible(rows_[row.option->id], row.visible);
    if (row.option->id == "preview-suffix" && example_ != nullptr) {
      example_->setText(QString::fromStdString(app::previewNamingExample(row.value)));
    }
  }
  // Must follow the loop, as it narrows the enabled states set there.
  if (destination_.kind == kit::CatalogType::newApplePhotos()) showPhotosLibrary();
}

void SettingsViewController::showPhotosLibrary() {
  // Embedding and copying exclude each other, and a Big Sur library always holds its photos.
  const auto library = app::photosLibraryPane(options_);
  // Combined with the present state, the library's rule can disable a control but not enable one
  // that the loop has greyed out.
  if (auto* embed = control("embed")) embed->setEnabled(embed->isEnabled() && library.embedMediaEnabled);
  if (auto* copy = control("copy")) copy->setEnabled(copy->isEnabled() && library.copyReferencedMastersEnabled);
  if (auto* layout = control("layout")) layout->setEnabled(layout->isEnabled() && library.layoutEnabled);
  if (explanation_) explanation_->setText(QString::fromStdString(library.explanation));
  if (bigSurWarning_) {
    bigSurWarning_->setText(QString::fromStdString(library.bigSurWarning));
    bigSurWarning_->setVisible(library.showsBigSurWarning);
  }
}

bool SettingsViewController::dropUnchoosableValues() {
  // A choice the source or another choice leaves without effect (a project layout, previews of its own
  // edits, GPS for copies not made) goes back to the destination's default, so the pane never keeps a
  // greyed-out value the run would refuse.
  if (!source_) return false;
  bool changed = false;
  const auto defaults = destination_.makeOptions();
  for (const auto& row : app::paneRows(destination_, options_, source_)) {
    if (row.holdsChoosableValue()) continue;
    const auto fallback = row.option->read(defaults);
    // When the default is the very value held, there is nothing better to go back to; skipping it
    // keeps `changed` from reporting a change that did not happen.
    if (fallback == row.value) continue;
    row.option->write(options_, fallback);
    changed = true;
  }
  return changed;
}

void SettingsViewController::setSourceCatalogType(std::optional<kit::CatalogType> source) {
  source_ = std::move(source);
  const bool changed = dropUnchoosableValues();
  refresh();
  // Sent after the controls are refreshed, so listeners find pane and options in agreement. A new
  // source that alters no option sends nothing.
  if (changed) Q_EMIT optionsChanged();
}

bool SettingsViewController::setValue(const std::string& optionId, const std::string& value) {
  const bool accepted = app::changePaneValue(destination_, options_, optionId, value);
  if (accepted) dropUnchoosableValues();
  // Runs for a refused value as well: the control already shows what the user entered, and this
  // puts back the stored value. An accepted change sends one signal here, even if other options
  // fell back to their defaults with it.
  refresh();
  if (accepted) Q_EMIT optionsChanged();
  return accepted;
}

QWidget* SettingsViewController::control(const std::string& optionId) const {
  const auto found = controls_.find(optionId);
  return found == controls_.end() ? nullptr : found->second;
}

}  // namespace tremoline::ui
