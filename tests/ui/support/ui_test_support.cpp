#include "support/ui_test_support.h"

#include <QtTest/qtestspontaneevent.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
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

namespace {

QString describe(const QWidget* widget) {
  QString name = widget->objectName();
  if (name.isEmpty()) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) name = "label '" + label->text().left(40) + "'";
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      name = "button '" + button->text().left(40) + "'";
    }
  }
  return QString("%1 (%2)").arg(name, widget->metaObject()->className());
}

QString rectText(const QRect& r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// Inside a scroll area's viewport a control may lie out of sight: it is scrolled, not cut off.
bool scrolled(const QWidget* widget, const QWidget* window) {
  for (const QWidget* up = widget->parentWidget(); up != nullptr && up != window; up = up->parentWidget()) {
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        area != nullptr && area->viewport() == up) {
      return true;
    }
  }
  return false;
}

bool isControl(const QWidget* widget) {
  return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
         qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget);
}

}  // namespace

QString layoutFaults(QWidget* shownWidget) {
  QWidget* window = shownWidget->window();
  QStringList faults;
  QApplication::processEvents();
  if (const QScreen* screen = window->screen()) {
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (frame.width() > available.width() || frame.height() > available.height()) {
      faults << QString("the window %1 is larger than the screen's %2").arg(rectText(frame), rectText(available));
    }
  }
  const QRect inWindow = window->rect();
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(window) || widget->isWindow() || !isControl(widget) || widget->size().isEmpty()) continue;
    if (scrolled(widget, window)) continue;
    const QRect placed(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (!inWindow.contains(placed)) {
      faults << describe(widget) + " at " + rectText(placed) + " lies outside the window " + rectText(inWindow);
      continue;
    }
    if (QWidget* holder = widget->parentWidget(); holder != nullptr && !holder->rect().contains(widget->geometry())) {
      faults << describe(widget) + " at " + rectText(widget->geometry()) + " is cut off by " + describe(holder) +
                    " of " + rectText(holder->rect());
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      const bool plain = label->textFormat() == Qt::PlainText ||
                         (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
      if (label->wordWrap() && !label->text().isEmpty()) {
        // A wrapped text needs the height of all its lines at the width it has.
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 2) {
          faults << describe(label) + QString(" wraps '%1' into %2 but needs a height of %3")
                                          .arg(label->text().left(60), rectText(label->rect()))
                                          .arg(needed);
        }
      }
      if (const QPixmap picture = label->pixmap(); !picture.isNull()) {
        const QSize drawn = picture.deviceIndependentSize().toSize();
        if (drawn.width() > label->contentsRect().width() + 1 || drawn.height() > label->contentsRect().height() + 1) {
          faults << describe(label) + QString(" shows a picture of %1x%2 in %3")
                                          .arg(drawn.width())
                                          .arg(drawn.height())
                                          .arg(rectText(label->contentsRect()));
        }
      }
      if (!label->wordWrap() && plain && !label->text().isEmpty() && !label->text().contains('\n')) {
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        const int needed = metrics.horizontalAdvance(label->text());
        if (needed > room.width() + 1 || metrics.height() > room.height() + 2) {
          faults << describe(label) + QString(" shows '%1' in %2 but needs %3x%4")
                                          .arg(label->text(), rectText(room))
                                          .arg(needed)
                                          .arg(metrics.height());
        }
      }
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty()) {
      const QSize needed = button->minimumSizeHint();
      if (needed.width() > button->width() + 1 || needed.height() > button->height() + 1) {
        faults << describe(button) + QString(" is %1x%2 but needs %3x%4")
                                         .arg(button->width())
                                         .arg(button->height())
                                         .arg(needed.width())
                                         .arg(needed.height());
      }
    }
  }
  // The members of one row or column never lie over each other (as when a layout has less room
  // than its members' minimums).
  for (QBoxLayout* layout : window->findChildren<QBoxLayout*>()) {
    QWidget* owner = layout->parentWidget();
    if (owner == nullptr || !owner->isVisibleTo(window) || scrolled(owner, window)) continue;
    std::vector<std::pair<QRect, QString>> members;
    for (int i = 0; i < layout->count(); ++i) {
      QLayoutItem* item = layout->itemAt(i);
      if (item->spacerItem() != nullptr || item->isEmpty() || item->geometry().isEmpty()) continue;
      if (item->widget() != nullptr && !item->widget()->isVisibleTo(window)) continue;
      const QRect at = item->widget() != nullptr ? item->widget()->geometry() : item->geometry();
      members.emplace_back(at.adjusted(1, 1, -1, -1),
                           item->widget() != nullptr ? describe(item->widget()) : QString("a nested row"));
    }
    for (std::size_t a = 0; a < members.size(); ++a) {
      for (std::size_t b = a + 1; b < members.size(); ++b) {
        if (members[a].first.intersects(members[b].first)) {
          faults << members[a].second + " " + rectText(members[a].first) + " and " + members[b].second + " " +
                        rectText(members[b].first) + " lie over each other in " + describe(owner);
        }
      }
    }
  }
  if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && focus->window() == window) {
    const QRect placed(focus->mapTo(window, QPoint(0, 0)), focus->size());
    if (!focus->isVisible() || focus->size().isEmpty() || !inWindow.intersects(placed)) {
      faults << "the focused " + describe(focus) + " is not visible";
    }
  }
  return faults.join('\n');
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
