/*
 * Drives widgets with synthetic mouse, wheel and key events, saves screenshots, and supplies
 * desktop services whose answers a test sets beforehand. The input helpers build on each other:
 * picking from a pop-up and typing into a field first scroll the widget into view, then click it,
 * and only then send keys. They return false when a step fails or the value read back is not the
 * requested one. The services share the state of one TestServices object, which keeps their files
 * in its own temporary folder.
 */
#include "support/ui_test_support.h"

#include <QtTest/qtestspontaneevent.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <cstdlib>

#ifndef TREMOLINE_SCREENS_DIR
#define TREMOLINE_SCREENS_DIR "screens"
#endif

namespace tremoline::ui::testing {

std::vector<Suite>& suites() {
  // Built on the first call, so suites registered by static initialisers in other source files
  // find the list ready whatever order those run in.
  static std::vector<Suite> list;
  return list;
}

bool registerSuite(const char* name, std::function<QObject*()> make) {
  suites().push_back({name, std::move(make)});
  return true;
}

QImage grabScreen(QWidget* widget, const QString& name) {
  // A child of a visible window is grabbed as the whole window; if the window is not visible, the
  // widget is rendered alone.
  QWidget* target = widget->isWindow() || !widget->window()->isVisible() ? widget : widget->window();
  QApplication::processEvents();
  const QImage image = target->grab().toImage();
  QDir().mkpath(TREMOLINE_SCREENS_DIR);
  image.save(QString(TREMOLINE_SCREENS_DIR) + "/" + name + ".png");
  return image;
}

int pixelsOffBackground(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  // The middle pixel of the bottom row stands for the background, so the count means something
  // only where that spot is bare.
  const QRgb background = rgb.pixel(rgb.width() / 2, rgb.height() - 1);
  int count = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = line[x];
      // The three channel differences are added up: 8 + 8 + 8 = 24 still passes as background, 9 +
      // 8 + 8 = 25 counts.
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
    // False means the name is already taken, so another number is drawn; other failures throw and
    // end the loop.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TemporaryFolder::~TemporaryFolder() {
  // The overload taking an error code reports a failed removal there instead of throwing out of
  // the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TestServices::TestServices()
    : history(std::make_shared<app::ConversionHistory>(home_.path() / "history.json")),
      cache(std::make_shared<app::CatalogCache>(home_.path() / "catalogCache.sqlite")),
      located(std::make_shared<app::LocatedFolders>(home_.path() / "located-folders.json")),
      settings_(std::make_unique<platform::Settings>(home_.path() / "settings.json")) {}

// The callbacks capture `this` and the settings go out as a bare pointer, so this object must
// outlive whatever uses the result. Answers are read when a callback runs and may change between
// calls, whereas `table` is read here and must be set before.
DesktopServices TestServices::services() {
  DesktopServices s;
  s.history = history;
  s.cache = cache;
  s.settings = settings_.get();
  s.chooseDestinationFolder = [this](const QString&) { return chosenFolder; };
  s.chooseFolder = [this](const QString& title, const QString&, const QString& start) {
    folderTitles << title;
    folderStarts << start;
    return folderAnswers.isEmpty() ? chosenFolder : folderAnswers.takeFirst();
  };
  s.located = located;
  if (table != nullptr) s.table = table;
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
  QPoint at = centreInWindow(widget);
  // A check box takes clicks on its box and its text, not on the rest of its row.
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    at = box->mapTo(box->window(), indicator.center());
  }
  // True says only that the click was sent: a widget lying on top may have taken it.
  QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  return true;
}

void turnWheel(QWidget* widget, int notches) {
  QWindow* window = widget->window()->windowHandle();
  const QPointF at = centreInWindow(widget);
  // One notch is 120 units of angle delta, so -1 gives -120, which scrolls the content down.
  QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Only a wheel event from the display server travels up to the parents of the widget under it;
  // sendEvent would take that mark away again.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  qApp->notify(window, &wheel);
}

// Looks for the nearest enclosing scroll area; without one, being visible is enough. The limit of
// 100 turns ends the loop for a widget that can never fit, such as one taller than the viewport.
bool scrollIntoView(QWidget* widget) {
  QScrollArea* area = nullptr;
  for (QWidget* up = widget->parentWidget(); up != nullptr && area == nullptr; up = up->parentWidget()) {
    area = qobject_cast<QScrollArea*>(up);
  }
  if (area == nullptr) return widget->isVisible();
  for (int turn = 0; turn < 100; ++turn) {
    QApplication::processEvents();
    // Position relative to the viewport, measured again after each turn. In a view 300 high, a
    // widget 40 high at y = 290 sticks out below, so the wheel turns down; at y = -10 it turns up.
    const QRect at(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    if (area->viewport()->rect().contains(at)) return true;
    turnWheel(area->viewport(), at.top() < 0 ? 1 : -1);
  }
  return false;
}

bool pickInPopUp(QComboBox* popUp, const QString& data) {
  if (popUp == nullptr || !scrollIntoView(popUp) || !clickOn(popUp)) return false;
  // A loaded machine (CI's two processors) can take seconds to show and hide the list.
  for (int wait = 0; wait < 500 && !popUp->view()->isVisible(); ++wait) QTest::qWait(10);
  const int index = popUp->findData(data);
  if (!popUp->view()->isVisible() || index < 0) return false;
  // The arrows pass over a greyed-out item: a row that stops moving is never reached.
  const auto moveTowards = [popUp, index](bool down) {
    for (int row = popUp->view()->currentIndex().row(); down ? row < index : row > index;) {
      QTest::keyClick(popUp->view(), down ? Qt::Key_Down : Qt::Key_Up);
      const int moved = popUp->view()->currentIndex().row();
      if (moved == row) return;
      row = moved;
    }
  };
  // At most one direction is needed for a reachable row. If row 2 is greyed out and the list
  // starts on row 1, down jumps to 3 and up returns to 1; Return then picks row 1, and the data
  // comparison below gives false.
  moveTowards(true);
  moveTowards(false);
  QTest::keyClick(popUp->view(), Qt::Key_Return);
  for (int wait = 0; wait < 500 && popUp->view()->isVisible(); ++wait) QTest::qWait(10);
  return !popUp->view()->isVisible() && popUp->currentData().toString() == data;
}

bool typeInto(QLineEdit* field, const QString& text) {
  if (field == nullptr || !scrollIntoView(field) || !clickOn(field)) return false;
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
  // Differs when the field refuses or alters some of the keys, for example through a validator or
  // a maximum length.
  return field->text() == text;
}

bool answerToGoOn(QWidget* sheet) {
  for (auto* button : sheet->findChildren<QPushButton*>()) {
    const QString name = button->objectName();
    // Buttons are recognised by object name, not by their label, and hidden ones are passed over.
    if (!name.startsWith("alertButton_") || name == "alertButton_cancel" || !button->isVisible()) continue;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  }
  return false;
}

}  // namespace tremoline::ui::testing
