#include "support/layout_checks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>

#include "ui/conversion/destination_tab_bar.h"
#include "ui/kit/widgets.h"

namespace tremoline::ui::testing {

namespace {

QString nameOf(const QWidget* widget) {
  QString name = widget->objectName();
  if (name.isEmpty()) name = widget->metaObject()->className();
  if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
    name += " \"" + label->text().left(40) + "\"";
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty()) {
    name += " \"" + button->text().left(40) + "\"";
  }
  return name;
}

// The scroll area whose view holds `widget` (then it may lie beyond the view), or none.
bool insideScrolledView(const QWidget* widget, const QWidget* parent) {
  const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
  return area != nullptr && area->viewport() == parent && widget != parent;
}

bool isChecked(const QWidget* widget) {
  return qobject_cast<const QLabel*>(widget) != nullptr || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
         qobject_cast<const QAbstractScrollArea*>(widget) != nullptr ||
         qobject_cast<const QComboBox*>(widget) != nullptr ||
         qobject_cast<const NumberScrollView*>(widget) != nullptr ||
         qobject_cast<const LinearProgressIndicator*>(widget) != nullptr;
}

int widestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const auto& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

std::optional<QString> textProblem(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
      return std::nullopt;
    }
    // A path shortened on purpose carries the whole in its tooltip.
    if (label->property("fullText").isValid() && label->toolTip() == label->property("fullText").toString()) {
      return std::nullopt;
    }
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    if (label->wordWrap()) {
      const int needed = label->heightForWidth(label->width());
      if (needed > label->height() + 1) {
        return QString("%1 needs %2 points of height, has %3").arg(nameOf(label)).arg(needed).arg(label->height());
      }
      return std::nullopt;
    }
    const int needed = widestLine(label->fontMetrics(), label->text());
    if (needed > room.width() + 1) {
      return QString("%1 needs %2 points of width, has %3").arg(nameOf(label)).arg(needed).arg(room.width());
    }
    return std::nullopt;
  }
  if (const auto* tab = qobject_cast<const DestinationTabButton*>(widget)) {
    const int needed = tab->naturalWidth(tab->isStacked()) - (tab->isStacked() ? 14 : 28);
    if (needed > tab->width()) {
      return QString("%1 needs %2 points of width, has %3").arg(nameOf(tab)).arg(needed).arg(tab->width());
    }
    return std::nullopt;
  }
  if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
    if (box->text().isEmpty()) return std::nullopt;
    const int needed = box->sizeHint().width();
    if (needed > box->width() + 1) {
      return QString("%1 needs %2 points of width, has %3").arg(nameOf(box)).arg(needed).arg(box->width());
    }
    return std::nullopt;
  }
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
    if (button->text().isEmpty()) return std::nullopt;
    const int iconPart = button->icon().isNull() ? 0 : std::min(button->iconSize().height(), button->height() - 8) + 8;
    const int needed = button->fontMetrics().horizontalAdvance(button->text()) + iconPart + 4;
    if (needed > button->width()) {
      return QString("%1 needs %2 points of width, has %3").arg(nameOf(button)).arg(needed).arg(button->width());
    }
  }
  return std::nullopt;
}

}  // namespace

QStringList layoutProblems(QWidget* window) {
  QStringList problems;
  const QScreen* screen = window->screen();
  if (screen != nullptr && !screen->availableGeometry().contains(window->frameGeometry())) {
    problems << QString("the window (%1x%2) is outside the screen's %3x%4")
                    .arg(window->frameGeometry().width())
                    .arg(window->frameGeometry().height())
                    .arg(screen->availableGeometry().width())
                    .arg(screen->availableGeometry().height());
  }
  QWidget* sheet = nullptr;
  for (auto* candidate : window->findChildren<QWidget*>("alertSheet")) {
    if (candidate->isVisible()) sheet = candidate;
  }
  for (auto* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisible() || widget->isWindow() || widget->width() <= 0 || widget->height() <= 0) continue;
    if (!isChecked(widget)) continue;
    // Cut by a parent: the widget must lie inside each of them, up to the window or a scroll area's view.
    bool scrolled = false;
    for (QWidget* parent = widget->parentWidget(); parent != nullptr && !parent->isWindow();
         parent = parent->parentWidget()) {
      if (insideScrolledView(widget, parent)) {
        scrolled = true;
        break;
      }
      const QRect at(widget->mapTo(parent, QPoint(0, 0)), widget->size());
      if (!parent->rect().adjusted(-1, -1, 1, 1).contains(at)) {
        problems << QString("%1 is cut by %2").arg(nameOf(widget), nameOf(parent));
        break;
      }
    }
    const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (!scrolled && !window->rect().adjusted(-1, -1, 1, 1).contains(inWindow)) {
      problems << QString("%1 lies outside the window").arg(nameOf(widget));
    }
    if (const auto text = textProblem(widget)) problems << *text;
  }
  if (QWidget* focus = window->focusWidget(); focus != nullptr) {
    if (!focus->isVisible()) {
      problems << QString("the focused %1 is hidden").arg(nameOf(focus));
    } else if (sheet != nullptr && !sheet->isAncestorOf(focus) && focus != sheet) {
      problems << QString("the focused %1 is behind the alert").arg(nameOf(focus));
    } else {
      for (QWidget* parent = focus->parentWidget(); parent != nullptr && !parent->isWindow();
           parent = parent->parentWidget()) {
        const QRect at(focus->mapTo(parent, QPoint(0, 0)), focus->size());
        if (!parent->rect().adjusted(-1, -1, 1, 1).contains(at)) {
          problems << QString("the focused %1 is out of view in %2").arg(nameOf(focus), nameOf(parent));
          break;
        }
      }
    }
  }
  problems.removeDuplicates();
  return problems;
}

}  // namespace tremoline::ui::testing
