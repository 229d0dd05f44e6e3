#include "support/ui_test_support.h"

#include <QtTest/qtestspontaneevent.h>

#include <QDir>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <cstdlib>

#ifndef TREMOLINE_SCREENS_DIR
#define TREMOLINE_SCREENS_DIR "screens"
#endif

namespace tremoline::ui::testing {

std::vector<Suite>& suites() {
  static std::vector<Suite> list;
  return list;
}

bool registerSuite(const char* name, std::function<QObject*()> make) {
  suites().push_back({name, std::move(make)});
  return true;
}

QImage grabScreen(QWidget* widget, const QString& name) {
  QWidget* target = widget->isWindow() || !widget->window()->isVisible() ? widget : widget->window();
  QApplication::processEvents();
  const QImage image = target->grab().toImage();
  QDir().mkpath(TREMOLINE_SCREENS_DIR);
  image.save(QString(TREMOLINE_SCREENS_DIR) + "/" + name + ".png");
  return image;
}

int pixelsOffBackground(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const QRgb background = rgb.pixel(rgb.width() / 2, rgb.height() - 1);
  int count = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = line[x];
      if (std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
              std::abs(qBlue(p) - qBlue(background)) >
          24) {
        ++count;
      }
    }
  }
  return count;
}

bool shown(QObject* root, const QString& name) {
  auto* widget = root->findChild<QWidget*>(name);
  return widget != nullptr && widget->isVisible();
}

TemporaryFolder::TemporaryFolder() {
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("tremoline-ui-" + std::to_string(QRandomGenerator::global()->generate()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TestServices::TestServices()
    : history(std::make_shared<app::ConversionHistory>(home_.path() / "history.json")),
      cache(std::make_shared<app::CatalogCache>(home_.path() / "catalogCache.sqlite")),
      located(std::make_shared<app::LocatedFolders>(home_.path() / "located-folders.json")),
      settings_(std::make_unique<platform::Settings>(home_.path() / "settings.json")) {}

DesktopServices TestServices::services() {
  DesktopServices s;
  s.history = history;
  s.cache = cache;
  s.settings = settings_.get();
  s.chooseDestinationFolder = [this](const QString&) { return chosenFolder; };
  s.chooseFolder = [this](const QString& title, const QString&, const QString&) {
    folderTitles << title;
    return folderAnswers.isEmpty() ? chosenFolder : folderAnswers.takeFirst();
  };
  s.located = located;
  s.chooseCatalog = [this](const QString& start) {
    catalogChooserStarts << start;
    return chosenCatalog;
  };
  s.confirm = [this](const QString&, const QString&) {
    ++confirmations;
    return confirmAnswer;
  };
  s.alert = [this](const QString& title, const QString& text) { alerts << title + ": " + text; };
  s.ask = [this](const QString& title, const QString& text, const QStringList& buttons) {
    asked << title + ": " + text + " [" + buttons.join(" | ") + "]";
    return askAnswer;
  };
  s.open = [this](const QString& path) { opened << path; };
  s.reveal = [this](const QString& path) { opened << "reveal " + path; };
  return s;
}

QPoint centreInWindow(QWidget* widget) { return widget->mapTo(widget->window(), widget->rect().center()); }

bool clickOn(QWidget* widget) {
  if (widget == nullptr || !widget->isVisible()) return false;
  QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, centreInWindow(widget));
  return true;
}

void turnWheel(QWidget* widget, int notches) {
  QWindow* window = widget->window()->windowHandle();
  const QPointF at = centreInWindow(widget);
  QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Only a wheel event from the display server travels up to the parents of the widget under it;
  // sendEvent would take that mark away again.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  qApp->notify(window, &wheel);
}

bool answerToGoOn(QWidget* sheet) {
  for (auto* button : sheet->findChildren<QPushButton*>()) {
    const QString name = button->objectName();
    if (!name.startsWith("alertButton_") || name == "alertButton_cancel" || !button->isVisible()) continue;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  }
  return false;
}

}  // namespace tremoline::ui::testing
