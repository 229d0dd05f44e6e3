#pragma once

#include <QFileDialog>
#include <QString>
#include <functional>
#include <memory>

#include "app/catalog_cache.h"
#include "app/conversion_history.h"
#include "app/destination_table.h"

namespace tremoline::platform {
class Settings;
class VolumeService;
}  // namespace tremoline::platform

namespace tremoline::ui {

class NotificationService;

/// What the screens ask of the desktop, in one place so that tests can put their own in: the
/// folder and catalog choosers, questions and alerts, opening and revealing files, notifications.
struct DesktopServices {
  const app::DestinationTable* table = &app::DestinationTable::shared();
  std::shared_ptr<app::ConversionHistory> history;
  /// Where the summaries of the catalogs read go; none to keep none.
  std::shared_ptr<app::CatalogCache> cache;
  platform::Settings* settings = nullptr;
  /// The chosen folder, or empty when the user cancels; starts in `start`.
  std::function<QString(const QString& start)> chooseDestinationFolder;
  /// A catalog file or folder, or empty; starts in `start` (the Pictures folder when empty).
  std::function<QString(const QString& start)> chooseCatalog;
  /// A yes/no question; true for yes.
  std::function<bool(const QString& title, const QString& text)> confirm;
  std::function<void(const QString& title, const QString& text)> alert;
  /// A question with buttons of its own, the first the default; the index of the one chosen, -1
  /// when the question was closed without one.
  std::function<int(const QString& title, const QString& text, const QStringList& buttons)> ask;
  /// Opens a file or folder in its default application.
  std::function<void(const QString& path)> open;
  /// Shows a file or folder selected in the file manager.
  std::function<void(const QString& path)> reveal;
  NotificationService* notifications = nullptr;
  /// The mounted volumes the browser shows; none for the system's.
  const platform::VolumeService* volumes = nullptr;
};

/// The catalog chooser: it takes a catalog file (a double click, or its name typed) and a folder
/// or package (a Photos library, a Capture One catalog, a takeout, a folder tree) with "Open".
class CatalogChooserDialog : public QFileDialog {
  Q_OBJECT
 public:
  CatalogChooserDialog(QWidget* parent, const QString& start);
  /// The chosen file or folder; empty until one was accepted.
  QString chosenPath() const { return chosen_; }
  void accept() override;

 private:
  QString chosen_;
};

/// The desktop's own: file dialogs, message boxes, xdg-open, org.freedesktop.FileManager1.
DesktopServices defaultDesktopServices();

/// Why nothing could open a file, in the user's words.
using OpenFailure = std::function<void(const QString& reason)>;
/// Opens `path` in its default application through `opener` (xdg-open); `failed` hears when no
/// program opens it.
void openWithDesktop(const QString& path, OpenFailure failed = {}, const QString& opener = "xdg-open");
/// Reveals `path` through org.freedesktop.FileManager1, else opens the folder that holds it through
/// `opener`; `failed` hears when neither can.
void revealInFileManager(const QString& path, OpenFailure failed = {}, const QString& opener = "xdg-open");

/// The folder of the catalog last opened by hand (in this launch or an earlier one) while it still
/// is one, else the Pictures folder.
QString lastCatalogFolder(const DesktopServices& services);
/// Asks for a catalog, starting in the folder of the one last opened by hand.
QString chooseCatalogFromLastFolder(const DesktopServices& services);
/// Remembers the folder that holds `path` for the next time the catalog chooser opens.
void rememberCatalogFolder(const DesktopServices& services, const QString& path);

}  // namespace tremoline::ui
