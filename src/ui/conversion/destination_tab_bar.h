#pragma once

#include <QPushButton>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

class QFrame;

namespace tremoline::ui {

/// One destination tab: the destination's mark and name, beside each other or, where room is short,
/// the name under the mark. The chosen tab is lifted.
class DestinationTabButton : public QPushButton {
  Q_OBJECT
 public:
  DestinationTabButton(const QString& title, const QString& iconName, QWidget* parent);
  void setStacked(bool stacked);
  bool isStacked() const { return stacked_; }
  /// The width the title and mark take, side by side or stacked.
  int naturalWidth(bool stacked) const;
  /// What the tab draws, not what the style would give a push button with this text and icon: the
  /// bar places the tabs by these.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QFont fontFor(bool stacked) const;
  bool stacked_ = false;
  bool hovered_ = false;
};

/// The row of destination tabs. The tabs take the width the window gives: 150 points each with the
/// spacing of the wide window (25 to 120 points, 300 left beside them); where that does not fit, each
/// as wide as its name; then the name under the mark; and at last a second row. No tab is ever cut.
/// The cursor line sits under the chosen tab.
class DestinationTabBar : public QWidget {
  Q_OBJECT
 public:
  enum class Look { wide, fitted, stacked, wrapped };
  static constexpr int tabWidth = 150;
  static constexpr int tabHeight = 39;

  explicit DestinationTabBar(QWidget* parent = nullptr);
  DestinationTabButton* addTab(const std::string& name, const QString& title, const QString& iconName);
  DestinationTabButton* tab(const std::string& name) const;
  void setTabVisible(const std::string& name, bool visible);
  /// Checks the tab of `name` (none for an empty name) and moves the cursor under it.
  void select(const std::string& name);
  const std::string& selected() const { return selected_; }
  Look look() const { return look_; }
  /// The spacing between tabs as laid out now.
  int spacing() const { return spacing_; }

  /// The height the tabs need at `width`.
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Placement {
    Look look = Look::wide;
    int spacing = 0;
    std::vector<QRect> rects;
    int height = tabHeight;
  };
  Placement placement(int width) const;
  std::vector<DestinationTabButton*> shownTabs() const;
  void relayout();
  std::vector<std::pair<std::string, DestinationTabButton*>> tabs_;
  QFrame* cursor_;
  std::string selected_;
  Look look_ = Look::wide;
  int spacing_ = 0;
};

}  // namespace tremoline::ui
