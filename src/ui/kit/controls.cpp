/*
 * Provides a delayed tooltip bubble, a bar of expanding buttons and a strip of selectable cards.
 * The bar turns the list from its data source into widgets, finds them again by targetID, and
 * answers a click with either an open or close step or a triggerAction signal; it stays empty
 * until dataSource is set and reloadAccordion has run. The strip keeps its cards in display order
 * and its selection as an index into them. Clicks, arrow keys and the wheel all end in
 * selectComponent, where a closure can refuse the move.
 */
#include "ui/kit/controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "ui/kit/animation.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"

namespace tremoline::ui {

// ---- ToolTip

ToolTip::ToolTip(QWidget* parent) : QWidget(parent) {
  setObjectName("toolTip");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
    show();
    raise();
  });
  hide();
}

void ToolTip::setupToolTip(const QPoint& position, const QSize& size) {
  setGeometry(QRect(position, size));
  if (text_ == nullptr) {
    text_ = new QLabel(this);
    text_->setObjectName("toolTipText");
    text_->setAlignment(Qt::AlignCenter);
    text_->setTextFormat(Qt::RichText);
  }
  text_->setGeometry(rect());
}

void ToolTip::showToolTip(const QString& title, const QString& subtitle, const QPoint& location, int delayMs) {
  // Without an earlier set-up the bubble takes 200 by 30 pixels; later calls keep its size and
  // only move it.
  if (text_ == nullptr) setupToolTip(location, QSize(200, 30));
  // The label reads HTML, so both texts are escaped and an ampersand shows as typed. The
  // two-argument arg fills both places at once, so a %2 inside the title stays as it is.
  text_->setText(QString("<span style='font-size:12pt;color:white'>%1</span><br>"
                         "<span style='font-size:10pt;color:#cccccc'>%2</span>")
                     .arg(title.toHtmlEscaped(), subtitle.toHtmlEscaped()));
  move(location);
  timer_.start(std::max(0, delayMs));
}

void ToolTip::hideToolTip() {
  // A bubble still waiting must not appear after this.
  timer_.stop();
  hide();
}

// Gives the label's markup, with its spans and escaped characters, not the plain title and
// subtitle.
QString ToolTip::text() const { return text_ ? text_->text() : QString(); }

void ToolTip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  painter.fillPath(path, namedColor("TimeLineTooltipBackground"));
  painter.setPen(QPen(namedColor("TimeLineTooltipStroke"), 0.5));
  painter.drawPath(path);
}

// ---- ButtonBarAccordion

ButtonBarAccordion::ButtonBarAccordion(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(8);
  // The stretch stays last, so new widgets go in at count() - 1 and the bar packs towards its
  // start.
  row_->addStretch(1);
}

QPushButton* ButtonBarAccordion::makeButton(const AccordionItem& item) {
  auto* button = new QPushButton(this);
  button->setFlat(true);
  button->setObjectName(QString("accordionButton_%1").arg(item.targetID));
  button->setToolTip(item.toolTipInfo.title);
  // The caption decides the look, not the kind: without one the button is a 50 by 30 icon, with
  // one it is text and stays hidden until setOpen shows it.
  if (item.caption.isEmpty()) {
    button->setIcon(icon(item.iconName));
    button->setFixedSize(50, 30);
  } else {
    button->setText(item.caption);
    button->setFont(uiFont(FontRole::regular, 12));
    // 26 points, or what the style's button margins need around the caption.
    button->setFixedHeight(std::max(26, button->minimumSizeHint().height()));
    button->setVisible(false);
  }
  return button;
}

void ButtonBarAccordion::reloadAccordion() {
  // A second reload replaces the bar rather than adding a second set of buttons.
  for (auto* view : views_) delete view;
  views_.clear();
  buttons_.clear();
  collapsed_.clear();
  model_ = dataSource ? dataSource() : std::vector<AccordionItem>{};
  for (const auto& item : model_) {
    auto* top = makeButton(item);
    row_->insertWidget(row_->count() - 1, top);
    views_.push_back(top);
    // Main and content buttons share these tables, so a targetID must be unique in the whole bar;
    // with a repeated one, button() finds only the later button.
    buttons_[item.targetID] = top;
    collapsed_[item.targetID] = true;
    // The item is captured by value, since a later reload replaces model_.
    connect(top, &QPushButton::clicked, this, [this, item] {
      if (item.kind == AccordionItem::Kind::main) {
        toggleCollapse(item.targetID);
      } else {
        Q_EMIT triggerAction(item);
      }
    });
    for (std::size_t j = 0; j < item.content.size(); ++j) {
      const auto& sub = item.content[j];
      auto* content = makeButton(sub);
      row_->insertWidget(row_->count() - 1, content);
      views_.push_back(content);
      buttons_[sub.targetID] = content;
      collapsed_[sub.targetID] = true;
      connect(content, &QPushButton::clicked, this, [this, sub] { Q_EMIT triggerAction(sub); });
      // Lines go between content items only, so three items get two lines. Each line carries the
      // targetID of the item before it, by which setOpen finds it.
      if (j + 1 < item.content.size()) {
        auto* line = new QWidget(this);
        line->setObjectName("accordionSeparator");
        line->setFixedSize(1, 20);
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, namedColor("LineColor"));
        line->setPalette(palette);
        line->setVisible(false);
        line->setProperty("ownerTarget", sub.targetID);
        row_->insertWidget(row_->count() - 1, line);
        views_.push_back(line);
      }
    }
  }
}

// Counts 50 for each main item plus 8 for each of its content items, so one with three gives 74;
// top-level content items add nothing.
double ButtonBarAccordion::preferredWidth() const {
  double width = 0;
  for (const auto& item : model_) {
    if (item.kind != AccordionItem::Kind::main) continue;
    width += 50 + 8 * double(item.content.size());
  }
  return width;
}

QPushButton* ButtonBarAccordion::button(int targetID) const {
  if (targetID < 0) return nullptr;
  const auto found = buttons_.find(targetID);
  return found == buttons_.end() ? nullptr : found->second;
}

std::pair<int, bool> ButtonBarAccordion::mainButtonState() const {
  std::pair<int, bool> state{-1, false};
  for (const auto& item : model_) {
    if (item.kind == AccordionItem::Kind::main) state = {item.targetID, isCollapsed(item.targetID)};
  }
  return state;
}

bool ButtonBarAccordion::isCollapsed(int targetID) const {
  const auto found = collapsed_.find(targetID);
  return found == collapsed_.end() || found->second;
}

// Shows or hides the content buttons and lines of one top-level item and records the state; an id
// found only among content items changes nothing. It emits no signal and leaves other items alone,
// so the callers see to both.
void ButtonBarAccordion::setOpen(int targetID, bool open) {
  for (const auto& item : model_) {
    if (item.targetID != targetID) continue;
    collapsed_[targetID] = !open;
    for (const auto& sub : item.content) {
      collapsed_[sub.targetID] = !open;
      if (auto* b = button(sub.targetID)) b->setVisible(open);
    }
    for (auto* view : views_) {
      const QVariant owner = view->property("ownerTarget");
      if (!owner.isValid()) continue;
      for (const auto& sub : item.content) {
        if (owner.toInt() == sub.targetID) view->setVisible(open);
      }
    }
  }
}

// Opens a closed main item or closes an open one, with one signal before the change and one after
// it. Opening B while A is open closes A, dims it to 0.5 and brings B, dimmed until then, back to
// 1.0; closing B brings the others back to 1.0.
void ButtonBarAccordion::toggleCollapse(int targetID) {
  const auto item = std::find_if(model_.begin(), model_.end(), [&](const auto& i) { return i.targetID == targetID; });
  // Returns before the first signal, so listeners get no prepare status for an item that cannot
  // open.
  if (item == model_.end() || item->kind != AccordionItem::Kind::main || item->content.empty()) return;
  const bool opening = isCollapsed(targetID);
  Q_EMIT collapseStatusChanged(opening ? CollapseStatus::prepareAtLeastOneOpened : CollapseStatus::prepareAllClosed);
  setOpen(targetID, opening);
  for (const auto& other : model_) {
    if (other.targetID == targetID || other.kind != AccordionItem::Kind::main) continue;
    if (!isCollapsed(other.targetID)) setOpen(other.targetID, false);
    // Only the buttons shown are dimmed: a fade would show a hidden one.
    if (auto* b = button(other.targetID); b && !b->isHidden()) fade(b, opening ? 0.5 : 1.0, 200);
  }
  if (auto* b = button(targetID); b && opening) fade(b, 1.0, 200);
  Q_EMIT collapseStatusChanged(opening ? CollapseStatus::endAtLeastOneOpened : CollapseStatus::allClosed);
}

// A call without animation emits no signal. An animated one always announces prepareAllClosed, but
// allClosed only if a main item was open.
void ButtonBarAccordion::collapseAll(bool animated) {
  if (animated) Q_EMIT collapseStatusChanged(CollapseStatus::prepareAllClosed);
  bool wasOpen = false;
  for (const auto& item : model_) {
    if (item.kind != AccordionItem::Kind::main) continue;
    if (!isCollapsed(item.targetID)) {
      setOpen(item.targetID, false);
      wasOpen = true;
    }
    if (auto* b = button(item.targetID)) fade(b, 1.0, animated ? 200 : 0);
  }
  if (animated && wasOpen) Q_EMIT collapseStatusChanged(CollapseStatus::allClosed);
}

// ---- ComponentSelectorItemView

ComponentSelectorItemView::ComponentSelectorItemView(ContentData content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)) {
  setObjectName("componentItem_" + content_.uuid);
  setFixedSize(150, 150);
  setCursor(Qt::PointingHandCursor);
}

void ComponentSelectorItemView::setContentData(ContentData content) {
  content_ = std::move(content);
  update();
}

void ComponentSelectorItemView::setSelected(bool selected) {
  selected_ = selected;
  update();
}

void ComponentSelectorItemView::mousePressEvent(QMouseEvent*) { Q_EMIT clicked(this); }

void ComponentSelectorItemView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The 6 pixel margin leaves room for the shadow: in the 150 pixel widget the card ends at 144
  // and the shadow, 4 lower, at 148.
  const QRectF card = QRectF(rect()).adjusted(6, 6, -6, -6);
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 120));
    painter.drawRoundedRect(card.translated(0, 4), 10, 10);
  }
  painter.setBrush(namedColor("PanelBackground"));
  painter.setPen(QPen(selected_ ? namedColor("GenericBlue") : namedColor("LineColor"), selected_ ? 2 : 1));
  painter.drawRoundedRect(card, 10, 10);
  if (!content_.image.isNull()) painter.drawPixmap(QRect(int(card.center().x()) - 28, 22, 56, 56), content_.image);
  painter.setPen(namedColor("TextPrimary"));
  painter.setFont(uiFont(FontRole::medium, 11));
  painter.drawText(QRectF(card.left(), 86, card.width(), 20), Qt::AlignCenter, content_.mainLabel);
  painter.setPen(namedColor("TextSecondary"));
  painter.setFont(uiFont(FontRole::regular, 9));
  painter.drawText(QRectF(card.left(), 106, card.width(), 18), Qt::AlignCenter, content_.subLabel);
}

// ---- ComponentSelectorController

ComponentSelectorController::ComponentSelectorController(QWidget* parent)
    : QWidget(parent), scroll_(new QScrollArea(this)) {
  setObjectName("componentSelector");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  auto* strip = new QWidget(scroll_);
  row_ = new QHBoxLayout(strip);
  row_->setSpacing(40);
  // Items go between these two stretches, which centre them while they fit the strip.
  row_->addStretch(1);
  row_->addStretch(1);
  scroll_->setWidget(strip);
  layout->addWidget(scroll_);
  setFocusPolicy(Qt::StrongFocus);
}

void ComponentSelectorController::addComponent(ComponentSelectorItemView::ContentData content) {
  // A known uuid updates its item in place, so its position and selection stay.
  if (auto* existing = component(content.uuid)) {
    existing->setContentData(std::move(content));
    existing->toBePurged = false;
    return;
  }
  auto* item = new ComponentSelectorItemView(std::move(content), scroll_->widget());
  connect(item, &ComponentSelectorItemView::clicked, this, [this](ComponentSelectorItemView* clicked) {
    // The position is looked up at the click, because a removal shifts the items after it.
    const auto at = std::find(items_.begin(), items_.end(), clicked);
    if (at != items_.end()) selectComponent(int(at - items_.begin()));
  });
  row_->insertWidget(row_->count() - 1, item);
  items_.push_back(item);
}

void ComponentSelectorController::removeComponent(int position) {
  if (position < 0 || position >= count()) return;
  // The selection is dropped whichever item is removed, since its index could then name another
  // item. This comes before the erase, while the index still fits.
  if (selected_) items_[*selected_]->setSelected(false);
  selected_.reset();
  delete items_[position];
  items_.erase(items_.begin() + position);
  Q_EMIT selectionDidChange();
}

void ComponentSelectorController::selectComponent(int position) {
  // Positions out of range end here, so stepping past the last item does nothing. Neither does
  // choosing the selected item again, which asks no closure and emits no signal.
  if (position < 0 || position >= count() || selected_ == position) return;
  if (selectionShouldChange && !selectionShouldChange(items_[position])) return;
  if (selected_) items_[*selected_]->setSelected(false);
  selected_ = position;
  items_[position]->setSelected(true);
  // The margin is half the area less half an item's 150 pixels, which brings the item to the
  // middle where the strip can scroll that far: a width of 750 gives 300 on each side.
  scroll_->ensureWidgetVisible(items_[position], scroll_->width() / 2 - 75, 0);
  Q_EMIT selectionDidChange();
}

// With nothing selected this begins at the first item, while selectPreviousComponent does nothing.
void ComponentSelectorController::selectNextComponent() { selectComponent(selected_ ? *selected_ + 1 : 0); }

void ComponentSelectorController::selectPreviousComponent() {
  if (selected_ && *selected_ > 0) selectComponent(*selected_ - 1);
}

std::vector<ComponentSelectorItemView::ContentData> ComponentSelectorController::selectedContents() const {
  if (!selected_) return {};
  return {items_[*selected_]->contentData()};
}

ComponentSelectorItemView* ComponentSelectorController::component(int position) const {
  return position >= 0 && position < count() ? items_[position] : nullptr;
}

ComponentSelectorItemView* ComponentSelectorController::component(const QString& uuid) const {
  for (auto* item : items_) {
    if (item->contentData().uuid == uuid) return item;
  }
  return nullptr;
}

void ComponentSelectorController::setNavigateUsingKeyboards(bool on) {
  keyboard_ = on;
  // One filter at most, however often navigation is turned on.
  if (on && !filterInstalled_) {
    // Installed on the application, so that arrow keys count whichever widget of the window has
    // the focus.
    qApp->installEventFilter(this);
    filterInstalled_ = true;
  } else if (!on && filterInstalled_) {
    qApp->removeEventFilter(this);
    filterInstalled_ = false;
  }
}

bool ComponentSelectorController::eventFilter(QObject* watched, QEvent* event) {
  // The key still reaches its usual target: the filter only watches.
  auto* target = qobject_cast<QWidget*>(watched);
  // The application filter sees the same key press again for each parent it is passed up to.
  // Accepting only the focus widget, or this widget when nothing has the focus, makes one step of
  // it. Other windows are ignored.
  if (keyboard_ && event->type() == QEvent::KeyPress && target != nullptr && target->window() == window() &&
      (target == QApplication::focusWidget() || (QApplication::focusWidget() == nullptr && target == this))) {
    const auto key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Right) selectNextComponent();
    if (key == Qt::Key_Left) selectPreviousComponent();
  }
  return QWidget::eventFilter(watched, event);
}

void ComponentSelectorController::wheelEvent(QWheelEvent* event) {
  // Horizontal movement wins over vertical. An event makes one step at most, whatever its size:
  // -120 selects the next item, 120 the previous.
  const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
  if (delta < 0) selectNextComponent();
  if (delta > 0) selectPreviousComponent();
  // Accepted even when the selection cannot move, so the parent does not scroll instead.
  event->accept();
}

}  // namespace tremoline::ui
