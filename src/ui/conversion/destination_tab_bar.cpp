/*
 * Draws a row of checkable tabs, each a mark with a name, and fits it to the width at hand. Every
 * change that matters, whether a tab added, shown, hidden or selected, a resize or the bar being
 * shown, ends in `relayout()`. That asks `placement()` for a look and one rectangle per shown tab,
 * then moves the buttons, sets the bar's height and puts the cursor line under the selected tab.
 * `placement()` changes nothing itself, so `heightForWidth()` can try any width with it. Tabs
 * stand in the order they were added.
 */
#include "ui/conversion/destination_tab_bar.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <numeric>

#include "app/conversion_screen_model.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"

namespace tremoline::ui {

namespace {

constexpr int kIconBeside = 22;
constexpr int kIconStacked = 20;
constexpr int kStackedHeight = 50;
constexpr int kCursorHeight = 3;
constexpr int kRowGap = 6;

}  // namespace

DestinationTabButton::DestinationTabButton(const QString& title, const QString& iconName, QWidget* parent)
    : QPushButton(title, parent) {
  setCheckable(true);
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  setIcon(ui::icon(iconName));
  setFont(fontFor(false));
}

QFont DestinationTabButton::fontFor(bool stacked) const {
  return stacked ? uiFont(FontRole::medium, 10) : uiFont(FontRole::medium, 12);
}

// Called for each shown tab on every relayout, so an unchanged look returns before it touches the
// font or asks for a repaint.
void DestinationTabButton::setStacked(bool stacked) {
  if (stacked_ == stacked) return;
  stacked_ = stacked;
  setFont(fontFor(stacked));
  update();
}

// Measures with the font of the look asked for, not the current one, so that `placement()` can
// compare looks without switching the button. A name 40 wide needs 22 + 8 + 40 + 28 = 98 beside
// its mark, and 40 + 14 = 54 under it.
int DestinationTabButton::naturalWidth(bool stacked) const {
  const QFontMetrics metrics(fontFor(stacked));
  const int textWidth = metrics.horizontalAdvance(text());
  return stacked ? std::max(kIconStacked, textWidth) + 14 : kIconBeside + 8 + textWidth + 28;
}

QSize DestinationTabButton::sizeHint() const {
  return {naturalWidth(stacked_), stacked_ ? kStackedHeight : DestinationTabBar::tabHeight};
}

QSize DestinationTabButton::minimumSizeHint() const {
  // The mark and the name with no padding around them: beside each other, or the name under the mark.
  const int textHeight = QFontMetrics(font()).height();
  if (stacked_) return {naturalWidth(true) - 14, kIconStacked + 2 + textHeight + 4};
  return {naturalWidth(false) - 28, std::max(kIconBeside, textHeight) + 4};
}

void DestinationTabButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  hovered_ = true;
  update();
}

void DestinationTabButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  hovered_ = false;
  update();
}

// Paints the whole button without the base class, so each state that should be visible has to be
// drawn here. Checked or pressed wins over hovered.
void DestinationTabButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The chosen tab is lifted, not filled, so that the destination's mark stays visible on it.
  if (isChecked() || isDown()) {
    painter.setBrush(namedColor("PanelBackground").lighter(160));
  } else if (hovered_ && isEnabled()) {
    painter.setBrush(namedColor("PanelBackground").lighter(125));
  } else {
    painter.setBrush(Qt::NoBrush);
  }
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(box, 4, 4);
  painter.setPen(isChecked() ? QColor(Qt::white) : namedColor("TextSecondary"));
  painter.setFont(font());
  if (stacked_) {
    const int side = kIconStacked;
    const int textHeight = QFontMetrics(font()).height();
    // Centres mark and name as one block: at height 50 with text 13 high, the mark starts at (50 -
    // 20 - 2 - 13) / 2 = 7 and the name at 29.
    const int top = std::max(2, (height() - side - 2 - textHeight) / 2);
    icon().paint(&painter, QRect((width() - side) / 2, top, side, side));
    painter.drawText(QRect(0, top + side + 2, width(), textHeight), Qt::AlignHCenter | Qt::AlignTop, text());
  } else {
    // The mark shrinks with a low button to keep 4 free above and below it.
    const int side = std::min(kIconBeside, height() - 8);
    const int inner = side + 8 + QFontMetrics(font()).horizontalAdvance(text());
    const int left = std::max(0, (width() - inner) / 2);
    icon().paint(&painter, QRect(left, (height() - side) / 2, side, side));
    painter.drawText(QRect(left + side + 8, 0, width() - left - side - 8, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
  }
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(namedColor("GenericBlue").lighter(130), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
}

DestinationTabBar::DestinationTabBar(QWidget* parent) : QWidget(parent) {
  setObjectName("convertToHorizontalStackView");
  cursor_ = new QFrame(this);
  cursor_->setObjectName("lineTabCursor");
  cursor_->setAutoFillBackground(true);
  QPalette palette = cursor_->palette();
  palette.setColor(QPalette::Window, namedColor("GenericBlue"));
  cursor_->setPalette(palette);
  cursor_->hide();
  // The bar takes the width it is given and the height its tabs then need.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setFixedHeight(tabHeight + kCursorHeight + 1);
}

DestinationTabButton* DestinationTabBar::addTab(const std::string& name, const QString& title,
                                                const QString& iconName) {
  auto* button = new DestinationTabButton(title, iconName, this);
  // The bar is the button's parent and owns it; `tabs_` only points to it. A tab added while the
  // bar is already visible stays hidden, as Qt has it, until it is shown explicitly.
  tabs_.emplace_back(name, button);
  updateGeometry();
  relayout();
  return button;
}

DestinationTabButton* DestinationTabBar::tab(const std::string& name) const {
  for (const auto& [key, button] : tabs_) {
    if (key == name) return button;
  }
  return nullptr;
}

void DestinationTabBar::setTabVisible(const std::string& name, bool visible) {
  // `isHidden()` tells the tab's own state, even while the bar itself is not on screen;
  // `isVisible()` would be false for all tabs then.
  if (auto* button = tab(name); button != nullptr && button->isHidden() == visible) {
    button->setVisible(visible);
    updateGeometry();
    relayout();
  }
}

// At most the tabs of this name stay checked; an unknown name unchecks all and hides the cursor.
// The name is kept, so the cursor returns when a hidden selected tab is shown again.
void DestinationTabBar::select(const std::string& name) {
  selected_ = name;
  for (const auto& [key, button] : tabs_) button->setChecked(key == name);
  relayout();
}

std::vector<DestinationTabButton*> DestinationTabBar::shownTabs() const {
  std::vector<DestinationTabButton*> shown;
  for (const auto& [key, button] : tabs_) {
    if (!button->isHidden()) shown.push_back(button);
  }
  return shown;
}

// Tries the looks from roomiest to tightest and takes the first that fits `width`: equal wide
// tabs, tabs as wide as their names, stacked tabs, then several rows. Without shown tabs the
// result has no rectangles.
DestinationTabBar::Placement DestinationTabBar::placement(int width) const {
  Placement result;
  const auto shown = shownTabs();
  const int n = int(shown.size());
  if (n == 0) return result;
  const int gaps = std::max(0, n - 1);
  const auto place = [&](const std::vector<int>& widths, int spacing, int height) {
    result.rects.clear();
    int x = 0;
    for (int w : widths) {
      result.rects.emplace_back(x, 0, w, height);
      x += w + spacing;
    }
    result.spacing = spacing;
    result.height = height;
  };
  std::vector<int> wide, fitted, stacked;
  for (auto* button : shown) {
    fitted.push_back(button->naturalWidth(false));
    wide.push_back(std::max(tabWidth, fitted.back()));
    stacked.push_back(button->naturalWidth(true));
  }
  const auto sum = [](const std::vector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0); };
  // The window's width decides the spacing of the wide row, as 300 points stay beside the tabs.
  const int viewWidth = window() != nullptr ? window()->width() : width;
  const int spacing = int(app::destinationTabSpacing(n, tabWidth, viewWidth));
  if (sum(wide) + spacing * gaps <= width) {
    result.look = Look::wide;
    place(wide, spacing, tabHeight);
    return result;
  }
  if (sum(fitted) + 8 * gaps <= width) {
    result.look = Look::fitted;
    // Shares the spare width among the gaps, up to 25. Four tabs of 400 in all in a width of 430
    // pass the test above (424) and get 30 / 3 = 10 each. A single tab has no gap to divide by.
    place(fitted, gaps == 0 ? 0 : std::min(25, (width - sum(fitted)) / gaps), tabHeight);
    return result;
  }
  if (sum(stacked) + 4 * gaps <= width) {
    result.look = Look::stacked;
    place(stacked, gaps == 0 ? 0 : std::min(16, (width - sum(stacked)) / gaps), kStackedHeight);
    return result;
  }
  // Rows of stacked tabs, each as full as it goes.
  result.look = Look::wrapped;
  result.spacing = 4;
  result.height = kStackedHeight;
  int x = 0, y = 0;
  for (int w : stacked) {
    // `x > 0` keeps a tab wider than the bar from leaving an empty row before it. With width 150
    // and three tabs of 60, the third would end at 188, so it starts a row at y = 50 + 3 + 6 = 59,
    // which leaves room for the cursor under the first row.
    if (x > 0 && x + w > width) {
      x = 0;
      y += kStackedHeight + kCursorHeight + kRowGap;
    }
    result.rects.emplace_back(x, y, std::min(w, std::max(1, width)), kStackedHeight);
    x += w + 4;
  }
  result.height = y + kStackedHeight;
  return result;
}

int DestinationTabBar::heightForWidth(int width) const { return placement(width).height + kCursorHeight + 1; }

QSize DestinationTabBar::sizeHint() const {
  const int width = int(shownTabs().size()) * (tabWidth + 25);
  return {width, height()};
}

// Zero width lets the layout squeeze the bar below its wide row, which is what brings the tighter
// looks into play.
QSize DestinationTabBar::minimumSizeHint() const { return {0, height()}; }

void DestinationTabBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

bool DestinationTabBar::event(QEvent* event) {
  if (event->type() == QEvent::Show) relayout();
  return QWidget::event(event);
}

void DestinationTabBar::relayout() {
  const auto layout = placement(width());
  const auto shown = shownTabs();
  look_ = layout.look;
  spacing_ = layout.spacing;
  for (std::size_t i = 0; i < shown.size() && i < layout.rects.size(); ++i) {
    shown[i]->setStacked(layout.look == Look::stacked || layout.look == Look::wrapped);
    shown[i]->setGeometry(layout.rects[i]);
  }
  // A new height can send a resize event and so come back here. The placement does not depend on
  // the bar's height, so the nested pass finds it right and stops.
  if (height() != layout.height + kCursorHeight + 1) setFixedHeight(layout.height + kCursorHeight + 1);
  auto* chosen = tab(selected_);
  if (chosen != nullptr && !chosen->isHidden()) {
    const QRect at = chosen->geometry();
    // `bottom()` is the last pixel row inside the tab, hence the + 1 to start just below it.
    cursor_->setGeometry(at.x(), at.bottom() + 1, at.width(), kCursorHeight);
    cursor_->show();
    cursor_->raise();
  } else {
    cursor_->hide();
  }
}

}  // namespace tremoline::ui
