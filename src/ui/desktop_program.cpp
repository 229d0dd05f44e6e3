/*
 * Builds the main window with its screens and runs the application around it. runDesktopProgram
 * prepares the look, the log and the services, passes the services to buildMainWindow, shows the
 * window and enters the event loop. The arguments decide what comes first: a given catalog is
 * opened before the loop starts, without one the start dialogs follow from a zero timer, and a
 * start-and-quit run ends from such a timer too.
 */
#include "ui/desktop_program.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cstdio>

#include "app/usage_analytics.h"
#include "platform/settings/settings.h"
#include "ui/conversion/conversion_view_controller.h"
#include "ui/history/history_view_controller.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/main_window.h"
#include "ui/platform/app_logger.h"
#include "ui/platform/notification_service.h"
#include "ui/shell/shell.h"

namespace tremoline::ui {

MainWindow* buildMainWindow(DesktopServices services) {
  initialiseResources();
  auto* window = new MainWindow;
  // This comes before the screens are made because the handler below captures a copy of services;
  // a value assigned later would not reach it.
  if (services.notifications == nullptr) services.notifications = new NotificationService(window);
  // The screens, each under its name. Until the catalog browser lands, leaving the conversion
  // screen asks for another catalog.
  auto* conversion = new ConversionViewController(services, window);
  window->registerScreen("conversion", conversion);
  window->addCloseGuard([conversion] { return conversion->mayClose(); });
  QPointer<ConversionViewController> screen(conversion);
  // An empty path means no catalog was chosen, and the screen then stays as it is. The QPointer
  // turns null if the screen is deleted first.
  conversion->completionHandler = [screen, services] {
    if (!screen) return;
    const QString path = chooseCatalogFromLastFolder(services);
    if (path.isEmpty()) return;
    rememberCatalogFolder(services, path);
    screen->openCatalog(path);
  };
  QObject::connect(conversion, &ConversionViewController::conversionStarted, window, [](const QString& name) {
    TREMOLINE_APP_LOG(debug, "conversionDidStart for location: " + name.toStdString());
  });
  installShell(window, services, conversion);
  // Installing the history searches the window for "openCatalogAction" straight away, so whatever
  // creates that action has to run before this call.
  installHistoryScreen(window, services, conversion);
  return window;
}

int runDesktopProgram(QApplication& application, const QString& catalog, bool quitAfterStart) {
  applyLook(application);
  const auto launchLog = startLaunchLog();
  QApplication::setWindowIcon(icon("app-tremoline"));
  QApplication::setDesktopFileName("tremoline");
  auto services = defaultDesktopServices();
  // This build has no analytics facility: nothing is ever sent. The opt-out is still honoured as
  // the program always did, with its line on the standard output.
  const bool skipAnalytics =
      services.settings != nullptr && services.settings->get(platform::SettingKey<bool>{"skipAnalytics", false});
  if (skipAnalytics) {
    std::printf("Skipping analytics for this user\n");
    std::fflush(stdout);
  }
  app::UsageAnalytics(skipAnalytics).start();
  auto* window = buildMainWindow(services);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  QString path = catalog;
  if (quitAfterStart) {
    // quit() has no effect before exec() is running, so the zero timer holds it back until the
    // loop has started.
    QTimer::singleShot(0, &application, [window] {
      std::printf("tremoline-desktop started: %s\n", qPrintable(window->windowTitle()));
      std::fflush(stdout);
      QApplication::quit();
    });
  } else if (path.isEmpty()) {
    QTimer::singleShot(0, window, [window, services] { showStartDialogs(window, services); });
  }
  if (auto* conversion = window->findChild<ConversionViewController*>("conversionScreen");
      conversion && !path.isEmpty()) {
    // A relative path is resolved against the working directory. A quitAfterStart run that was
    // given a catalog passes here as well.
    conversion->openCatalog(QFileInfo(path).absoluteFilePath());
  }
  return application.exec();
}

}  // namespace tremoline::ui
