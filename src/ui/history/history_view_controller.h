#pragma once

#include <QString>
#include <QWidget>

#include "ui/platform/desktop_services.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tremoline::ui {

class ConversionViewController;
class FlatButton;
class MainWindow;

/// The conversion history: one row per catalog converted, newest first, with how its last run ended,
/// when, and where it went; each destination can be shown in the file manager and its issue log
/// opened, and the catalog opened again for another conversion. The rows are read afresh each time
/// the screen shows.
class HistoryViewController : public QWidget {
  Q_OBJECT
 public:
  explicit HistoryViewController(DesktopServices services, QWidget* parent = nullptr);
  /// Reads the history again and shows it.
  void reload();
  int rowCount() const { return rows_; }

 Q_SIGNALS:
  void backRequested();
  void openCatalogRequested(const QString& path);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* makeRow(int index, const app::ConversionHistoryEvent& event);
  DesktopServices services_;
  QVBoxLayout* list_;
  QScrollArea* scroll_;
  QLabel* empty_;
  QLabel* problem_;
  int rows_ = 0;
};

/// Registers the history screen in `window` under "history", with its menu item beside "Open
/// Catalog…"; leaving it shows the catalogs again, and opening a catalog from it shows the conversion
/// screen.
HistoryViewController* installHistoryScreen(MainWindow* window, const DesktopServices& services,
                                            ConversionViewController* conversion);

/// The issue log a run left beside what it wrote: "conversion.log.csv", or the newest of the numbered
/// ones of a run merged into an earlier one's folder; empty when there is none.
QString issueLogBeside(const QString& writtenPath);

}  // namespace tremoline::ui
