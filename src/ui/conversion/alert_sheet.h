#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace tremoline::ui {

class FlatButton;

/// An alert shown as a sheet over a screen: a veil over the whole screen, and in its middle a panel
/// with the alert's mark, title, message, optional rows of their own (a name and a button each) and
/// its buttons, the first of them the default. Until a button is pressed nothing behind it can be
/// reached, by the mouse or the keyboard. A message taller than the screen scrolls; the buttons
/// always stay in view.
class AlertSheet : public QWidget {
  Q_OBJECT
 public:
  /// The platform's three alert styles.
  enum class Style { warning, informational, critical };
  struct Button {
    /// Names the button ("alertButton_<id>") and is what `answered` hands on.
    QString id;
    QString title;
  };
  /// A line of the message with a button of its own ("Locate…" beside an offline volume).
  struct Row {
    QString id;
    QString text;
    QString actionTitle;
    QString actionToolTip;
  };

  explicit AlertSheet(QWidget* over);

  /// Shows the alert; `escape` is the button Escape presses (none: Escape does nothing).
  void present(Style style, const QString& title, const QString& message, const std::vector<Button>& buttons,
               const std::vector<Row>& rows = {}, int escape = -1);
  /// Takes the sheet away without an answer.
  void dismiss();
  bool isPresented() const { return isVisible(); }
  Style style() const { return style_; }
  QString title() const;
  QString message() const;

 Q_SIGNALS:
  /// A button was pressed; the sheet is gone.
  void answered(const QString& id);
  /// The button of a row was pressed; the sheet stays.
  void rowActivated(const QString& id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  void press(int index);
  QPointer<QWidget> over_;
  QFrame* panel_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* message_;
  QScrollArea* scroll_;
  QVBoxLayout* rows_;
  QHBoxLayout* buttonRow_;
  std::vector<FlatButton*> buttons_;
  std::vector<QString> ids_;
  int escape_ = -1;
  Style style_ = Style::warning;
};

}  // namespace tremoline::ui
