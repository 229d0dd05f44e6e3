/*
 * Measures a laid-out window and describes in words what is cut, squeezed, overlapping or wrongly
 * focused. layoutProblems is the entry: it lets pending events and layout requests finish,
 * compares the frame with the screen, then sends each visible control through the placement check
 * and, for labels and buttons, a check of their own content. Row overlaps and the keyboard focus
 * are examined once for the whole window. The checks share one list to which they append, and an
 * empty list means that nothing was found. Content that can be scrolled into view is exempt from
 * the placement and overlap checks, but not from the focus check.
 */
#include "support/layout_checks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "ui/conversion/destination_tab_bar.h"
#include "ui/kit/widgets.h"

namespace tremoline::ui::testing {

namespace {

// The class name stands in for a missing object name, and up to 40 characters of text follow, so
// an unnamed push button reading "Save" becomes QPushButton "Save".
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

QString rectText(const QRect& r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// Whether `parent` is a scroll area's view holding `widget`: then the widget may lie beyond it.
bool isScrolledView(const QWidget* widget, const QWidget* parent) {
  // A scroll area holds its viewport, and the viewport holds the content, so the test is whether
  // the parent's own parent is an area that has it as viewport. The area itself and its scroll
  // bars do not pass and stay subject to the normal checks.
  const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
  return area != nullptr && area->viewport() == parent && widget != parent;
}

bool insideScrolledView(const QWidget* widget, const QWidget* window) {
  for (const QWidget* up = widget->parentWidget(); up != nullptr && up != window; up = up->parentWidget()) {
    if (isScrolledView(widget, up)) return true;
  }
  return false;
}

// Plain containers are left out: they have no content of their own to cut, and they are still
// examined as the parents of controls.
bool isControl(const QWidget* widget) {
  return qobject_cast<const QLabel*>(widget) != nullptr || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
         qobject_cast<const QAbstractScrollArea*>(widget) != nullptr ||
         qobject_cast<const QComboBox*>(widget) != nullptr || qobject_cast<const QLineEdit*>(widget) != nullptr ||
         qobject_cast<const NumberScrollView*>(widget) != nullptr ||
         qobject_cast<const LinearProgressIndicator*>(widget) != nullptr;
}

// Font metrics measure a string as a single line, so each line is measured alone and the widest
// one counts.
int widestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const auto& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

// The picture is checked first, then the text takes one route: wrapped text by height, rich or
// deliberately shortened text not at all, other text by both width and height.
void labelProblems(const QLabel* label, QStringList& problems) {
  // A picture drawn scaled to the label always fits it.
  if (const QPixmap picture = label->pixmap(); !picture.isNull() && !label->hasScaledContents()) {
    // The size in points, not pixels: a 200x100 picture with a device pixel ratio of 2 is drawn at
    // 100x50.
    const QSize drawn = picture.deviceIndependentSize().toSize();
    // One point of slack absorbs rounding at fractional scales.
    if (drawn.width() > label->contentsRect().width() + 1 || drawn.height() > label->contentsRect().height() + 1) {
      problems << QString("%1 shows a picture of %2x%3 in %4")
                      .arg(nameOf(label))
                      .arg(drawn.width())
                      .arg(drawn.height())
                      .arg(rectText(label->contentsRect()));
    }
  }
  if (label->text().isEmpty()) return;
  if (label->wordWrap()) {
    // A wrapped text needs the height of all its lines at the width it has, rich or plain.
    const int needed = label->heightForWidth(label->width());
    if (needed > label->height() + 1) {
      problems << QString("%1 needs %2 points of height, has %3").arg(nameOf(label)).arg(needed).arg(label->height());
    }
    return;
  }
  // Plain metrics would count the tags as visible characters and report a width the text does not
  // need.
  if (label->textFormat() == Qt::RichText ||
      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
    return;
  }
  // A path shortened on purpose carries the whole in its tooltip.
  if (label->property("fullText").isValid() && label->toolTip() == label->property("fullText").toString()) return;
  // The label's margin comes off on both sides: contents 100 wide with a margin of 4 leave 92 for
  // the text.
  const QRect room =
      label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  const QFontMetrics metrics = label->fontMetrics();
  const int neededWidth = widestLine(metrics, label->text());
  // Two line breaks make three lines, so a font height of 16 needs 48.
  const int neededHeight = metrics.height() * int(label->text().count('\n') + 1);
  if (neededWidth > room.width() + 1) {
    problems << QString("%1 needs %2 points of width, has %3").arg(nameOf(label)).arg(neededWidth).arg(room.width());
  }
  if (neededHeight > room.height() + 2) {
    problems << QString("%1 needs %2 points of height, has %3").arg(nameOf(label)).arg(neededHeight).arg(room.height());
  }
}

// Compares the button first with its own minimum hint, then with a width worked out from its
// content, so one button can be reported by both.
void buttonProblems(const QAbstractButton* button, QStringList& problems) {
  if (!button->text().isEmpty()) {
    const QSize hinted = button->minimumSizeHint();
    if (hinted.width() > button->width() + 1 || hinted.height() > button->height() + 1) {
      problems << QString("%1 is %2x%3 but needs %4x%5")
                      .arg(nameOf(button))
                      .arg(button->width())
                      .arg(button->height())
                      .arg(hinted.width())
                      .arg(hinted.height());
    }
  }
  int needed = 0;
  // Tabs are tested before the return for empty text, so a tab is measured even when its text is
  // empty.
  if (const auto* tab = qobject_cast<const DestinationTabButton*>(button)) {
    // A tab draws its mark beside its name or above it, within its padding.
    needed = tab->naturalWidth(tab->isStacked()) - (tab->isStacked() ? 14 : 28);
  } else if (button->text().isEmpty()) {
    return;
  } else if (const auto* box = qobject_cast<const QCheckBox*>(button)) {
    // The hint covers the box as well as the label; one point less is tolerated.
    needed = box->sizeHint().width() - 1;
  } else if (const auto* push = qobject_cast<const QPushButton*>(button)) {
    // The icon counts as square and no taller than the button less 8, plus a gap of 8. A 24-point
    // icon in a button 28 high takes min(24, 20) + 8 = 28, so a text 60 wide needs 60 + 28 + 4 =
    // 92.
    const int iconPart = push->icon().isNull() ? 0 : std::min(push->iconSize().height(), push->height() - 8) + 8;
    needed = push->fontMetrics().horizontalAdvance(push->text()) + iconPart + 4;
  }
  // Other kinds of button keep a need of 0 and pass here; the hint above is their only check.
  if (needed > button->width()) {
    problems << QString("%1 needs %2 points of width, has %3").arg(nameOf(button)).arg(needed).arg(button->width());
  }
}

// A visible control lies inside every widget that holds it, up to the window or a scroll area's view,
// and inside the window.
void placementProblems(QWidget* widget, QWidget* window, QStringList& problems) {
  bool scrolled = false;
  for (QWidget* parent = widget->parentWidget(); parent != nullptr && parent != window;
       parent = parent->parentWidget()) {
    if (isScrolledView(widget, parent)) {
      scrolled = true;
      // Above the view the position says nothing about what can be reached, so the walk ends; the
      // scroll area is a control itself and gets its own turn.
      break;
    }
    const QRect at(widget->mapTo(parent, QPoint(0, 0)), widget->size());
    if (!parent->rect().contains(at)) {
      problems << QString("%1 at %2 is cut by %3 of %4")
                      .arg(nameOf(widget), rectText(at), nameOf(parent), rectText(parent->rect()));
      // Only the nearest parent that cuts the control is named. The window check below still runs
      // and may add a second line.
      break;
    }
  }
  const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
  if (!scrolled && !window->rect().contains(inWindow)) {
    problems << QString("%1 at %2 lies outside the window %3")
                    .arg(nameOf(widget), rectText(inWindow), rectText(window->rect()));
  }
}

// The members of one row or column never lie over each other (as when a layout has less room than
// its members' minimums).
void overlapProblems(QWidget* window, QStringList& problems) {
  for (QBoxLayout* layout : window->findChildren<QBoxLayout*>()) {
    QWidget* owner = layout->parentWidget();
    // A nested layout answers with the widget that finally holds it. Rows of hidden or scrolled
    // owners are skipped.
    if (owner == nullptr || !owner->isVisibleTo(window) || insideScrolledView(owner, window)) continue;
    std::vector<std::pair<QRect, QString>> members;
    for (int i = 0; i < layout->count(); ++i) {
      QLayoutItem* item = layout->itemAt(i);
      // Spacers and items without area cannot cover anything.
      if (item->spacerItem() != nullptr || item->isEmpty() || item->geometry().isEmpty()) continue;
      if (item->widget() != nullptr && !item->widget()->isVisibleTo(window)) continue;
      const QRect at = item->widget() != nullptr ? item->widget()->geometry() : item->geometry();
      // Shrinking each side by a point tolerates overlaps of up to two points. Members at 0..99
      // and 98..197 become 1..98 and 99..196 and pass; were the second to start at 97, both would
      // hold column 98 and be reported. The message prints the shrunken rectangles.
      members.emplace_back(at.adjusted(1, 1, -1, -1),
                           item->widget() != nullptr ? nameOf(item->widget()) : QString("a nested row"));
    }
    for (std::size_t a = 0; a < members.size(); ++a) {
      // Starting after `a` compares each pair once and never a member with itself.
      for (std::size_t b = a + 1; b < members.size(); ++b) {
        if (members[a].first.intersects(members[b].first)) {
          problems << QString("%1 %2 and %3 %4 lie over each other in %5")
                          .arg(members[a].second, rectText(members[a].first), members[b].second,
                               rectText(members[b].first), nameOf(owner));
        }
      }
    }
  }
}

void focusProblems(QWidget* window, QStringList& problems) {
  QWidget* focus = window->focusWidget();
  // The window remembers its focus widget even while inactive; the application's live focus wins
  // when it belongs to this window.
  if (QWidget* active = QApplication::focusWidget(); active != nullptr && active->window() == window) focus = active;
  if (focus == nullptr) return;
  QWidget* sheet = nullptr;
  for (auto* candidate : window->findChildren<QWidget*>("alertSheet")) {
    // With several visible sheets the last one found counts.
    if (candidate->isVisible()) sheet = candidate;
  }
  const QRect inWindow(focus->mapTo(window, QPoint(0, 0)), focus->size());
  // The order matters, as only the first case that applies is reported: the position of a hidden
  // or empty widget would mean little to the later tests.
  if (!focus->isVisible() || focus->size().isEmpty()) {
    problems << QString("the focused %1 is hidden").arg(nameOf(focus));
  } else if (!window->rect().intersects(inWindow)) {
    problems << QString("the focused %1 lies outside the window").arg(nameOf(focus));
  } else if (sheet != nullptr && !sheet->isAncestorOf(focus) && focus != sheet) {
    problems << QString("the focused %1 is behind the alert").arg(nameOf(focus));
  } else {
    // Unlike placementProblems this walk does not stop at a scroll view: a focused field scrolled
    // out of sight is a problem, because the user would type without seeing it. One point of
    // overhang is allowed.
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

}  // namespace

// Accepts any widget and checks the whole window it belongs to. Events are processed first, so
// handlers may run and change the window during the call.
QStringList layoutProblems(QWidget* shown) {
  QWidget* window = shown->window();
  QApplication::processEvents();
  // A text changed by the last events has its row laid out again only once its request has run.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QStringList problems;
  if (const QScreen* screen = window->screen()) {
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // Size comes before position, since a frame larger than the screen cannot lie within it and
    // would otherwise be described as merely misplaced.
    if (frame.width() > available.width() || frame.height() > available.height()) {
      problems << QString("the window %1 is larger than the screen's %2").arg(rectText(frame), rectText(available));
    } else if (!available.contains(frame)) {
      problems << QString("the window %1 reaches past the screen's %2").arg(rectText(frame), rectText(available));
    }
  }
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // Visibility is asked relative to the window, so controls count even if the window itself is
    // not shown. Child windows are left out because they are placed on the screen, not within this
    // one.
    if (!widget->isVisibleTo(window) || widget->isWindow() || widget->size().isEmpty() || !isControl(widget)) continue;
    placementProblems(widget, window, problems);
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      labelProblems(label, problems);
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      buttonProblems(button, problems);
    }
  }
  overlapProblems(window, problems);
  focusProblems(window, problems);
  // Controls with the same name, text and geometry can yield identical lines; the first is kept
  // and the order stays.
  problems.removeDuplicates();
  return problems;
}

}  // namespace tremoline::ui::testing
