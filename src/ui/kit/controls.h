#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;

namespace tremoline::ui {

/// The title and subtitle of a tooltip bubble.
struct ToolTipInfo {
  QString title;
  QString subTitle;
};

/// A small rounded bubble with a title and a dimmer subtitle, shown after a delay unless hidden
/// first. Set up once; a second set-up only moves and resizes it.
class ToolTip : public QWidget {
  Q_OBJECT
 public:
  explicit ToolTip(QWidget* parent);
  void setupToolTip(const QPoint& position, const QSize& size);
  /// Fills the text and shows the bubble at `location` after `delayMs`; a request still waiting is
  /// replaced, never stacked.
  void showToolTip(const QString& title, const QString& subtitle, const QPoint& location, int delayMs);
  void hideToolTip();
  bool isWaiting() const { return timer_.isActive(); }
  QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* text_ = nullptr;
  QTimer timer_;
};

/// One item of the accordion's model: an icon button, or a main item whose content items slide out.
struct AccordionItem {
  enum class Kind { main, content };
  QString iconName;
  std::vector<AccordionItem> content;
  QString caption;
  Kind kind = Kind::content;
  int targetID = -1;
  QVariant actionDescriptor;
  ToolTipInfo toolTipInfo;
  /// What the action concerns (the destination kind's raw value for the catalog cells' actions).
  QVariant subject = {};
};

/// A bar of small buttons built from a model: a main item opens to show its content items, at
/// most one at a time, the others dimmed. Reloading rebuilds the bar; it never stacks buttons.
class ButtonBarAccordion : public QWidget {
  Q_OBJECT
 public:
  enum class CollapseStatus { prepareAllClosed, prepareAtLeastOneOpened, allClosed, endAtLeastOneOpened };
  Q_ENUM(CollapseStatus)
  explicit ButtonBarAccordion(QWidget* parent = nullptr);

  std::function<std::vector<AccordionItem>()> dataSource;
  void reloadAccordion();
  double preferredWidth() const;
  QPushButton* button(int targetID) const;
  /// The (targetID, collapsed) of the last main button; (-1, false) without one.
  std::pair<int, bool> mainButtonState() const;
  bool isCollapsed(int targetID) const;
  void toggleCollapse(int targetID);
  void collapseAll(bool animated);
  int buttonCount() const { return int(buttons_.size()); }

 Q_SIGNALS:
  void collapseStatusChanged(tremoline::ui::ButtonBarAccordion::CollapseStatus status);
  void triggerAction(const tremoline::ui::AccordionItem& item);

 private:
  QPushButton* makeButton(const AccordionItem& item);
  void setOpen(int targetID, bool open);
  QHBoxLayout* row_;
  std::vector<AccordionItem> model_;
  std::map<int, QPushButton*> buttons_;
  std::map<int, bool> collapsed_;
  std::vector<QWidget*> views_;
};

/// One item of a component selector: an image, a main label and a sub label, lifted when selected.
class ComponentSelectorItemView : public QWidget {
  Q_OBJECT
 public:
  struct ContentData {
    QString uuid;
    QPixmap image;
    QString mainLabel;
    QString subLabel;
    QVariant payload;
  };
  ComponentSelectorItemView(ContentData content, QWidget* parent);
  const ContentData& contentData() const { return content_; }
  void setContentData(ContentData content);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool toBePurged = false;

 Q_SIGNALS:
  void clicked(tremoline::ui::ComponentSelectorItemView* item);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  ContentData content_;
  bool selected_ = false;
};

/// A scrolling strip of items with one selected, chosen by a click, the arrow keys or the wheel.
/// Turning keyboard navigation on twice still makes one step per key press.
class ComponentSelectorController : public QWidget {
  Q_OBJECT
 public:
  explicit ComponentSelectorController(QWidget* parent = nullptr);
  /// Asked before the selection moves to an item; false keeps it.
  std::function<bool(ComponentSelectorItemView*)> selectionShouldChange;

  void addComponent(ComponentSelectorItemView::ContentData content);
  void removeComponent(int position);
  void selectComponent(int position);
  void selectNextComponent();
  void selectPreviousComponent();
  std::optional<int> selectedIndex() const { return selected_; }
  std::vector<ComponentSelectorItemView::ContentData> selectedContents() const;
  ComponentSelectorItemView* component(int position) const;
  ComponentSelectorItemView* component(const QString& uuid) const;
  int count() const { return int(items_.size()); }
  void setNavigateUsingKeyboards(bool on);
  bool navigateUsingKeyboards() const { return keyboard_; }

 Q_SIGNALS:
  void selectionDidChange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QScrollArea* scroll_;
  QHBoxLayout* row_;
  std::vector<ComponentSelectorItemView*> items_;
  std::optional<int> selected_;
  bool keyboard_ = false;
  bool filterInstalled_ = false;
};

}  // namespace tremoline::ui
