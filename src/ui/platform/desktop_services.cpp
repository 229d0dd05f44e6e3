#include "ui/platform/desktop_services.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

#include "app/app_settings.h"
#include "platform/settings/settings.h"

namespace tremoline::ui {

void revealInFileManager(const QString& path) {
  const auto folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    QDesktopServices::openUrl(folder);
    return;
  }
  auto message = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                "org.freedesktop.FileManager1", "ShowItems");
  message << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  // Never waits: without a file manager on the bus, the folder that holds the item opens instead.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 3000), qApp);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, folder] {
    if (watcher->isError()) QDesktopServices::openUrl(folder);
    watcher->deleteLater();
  });
}

CatalogChooserDialog::CatalogChooserDialog(QWidget* parent, const QString& start)
    : QFileDialog(parent, "Choose a catalog to convert",
                  start.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) : start) {
  setObjectName("catalogChooser");
  // The desktop's own dialog picks either files or folders; ours shows both and takes both.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setFileMode(QFileDialog::Directory);
  setOption(QFileDialog::ShowDirsOnly, false);
  setNameFilter("Catalogs, libraries and folders (*)");
  setLabelText(QFileDialog::FileName, "Catalog:");
  setLabelText(QFileDialog::FileType, "Show:");
  setLabelText(QFileDialog::Accept, "Open");
}

void CatalogChooserDialog::accept() {
  const QStringList files = selectedFiles();
  const QFileInfo info(files.value(0));
  if (!files.isEmpty() && info.isFile()) {
    chosen_ = info.absoluteFilePath();
    QDialog::accept();
    return;
  }
  if (!files.isEmpty() && info.isDir()) chosen_ = info.absoluteFilePath();
  QFileDialog::accept();
}

QString lastCatalogFolder(const DesktopServices& services) {
  if (services.settings) {
    const auto folder = app::AppSettings(*services.settings).lastOpenedCatalogDirectory();
    // A folder that has gone since (an unmounted volume) starts the chooser in its default place.
    if (folder && QFileInfo(QString::fromStdString(*folder)).isDir()) return QString::fromStdString(*folder);
  }
  return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString chooseCatalogFromLastFolder(const DesktopServices& services) {
  if (!services.chooseCatalog) return {};
  return services.chooseCatalog(lastCatalogFolder(services));
}

void rememberCatalogFolder(const DesktopServices& services, const QString& path) {
  if (!services.settings || path.isEmpty()) return;
  app::AppSettings(*services.settings)
      .setLastOpenedCatalogDirectory(QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath().toStdString());
}

DesktopServices defaultDesktopServices() {
  DesktopServices services;
  services.history = std::make_shared<app::ConversionHistory>(app::ConversionHistory::defaultPath());
  services.cache = std::make_shared<app::CatalogCache>(app::CatalogCache::defaultPath());
  services.settings = &platform::Settings::shared();
  services.chooseDestinationFolder = [](const QString& start) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), "Choose where to put the converted catalog",
                                             start.isEmpty() ? pictures : start);
  };
  services.chooseCatalog = [](const QString& start) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    CatalogChooserDialog dialog(QApplication::activeWindow(), start.isEmpty() ? pictures : start);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenPath() : QString();
  };
  services.confirm = [](const QString& title, const QString& text) {
    return QMessageBox::question(QApplication::activeWindow(), title, text) == QMessageBox::Yes;
  };
  services.alert = [](const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
  };
  services.open = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  services.reveal = revealInFileManager;
  return services;
}

}  // namespace tremoline::ui
