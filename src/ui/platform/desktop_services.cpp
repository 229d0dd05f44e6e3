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
  services.chooseCatalog = [] {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), "Choose a catalog to convert",
                                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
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
