#pragma once

#include <QObject>
#include <QSizeF>
#include <QStackedWidget>
#include <QString>
#include <QTableWidget>
#include <QWidget>

namespace tremoline::ui {

/// The names of the conversion screen's relayout notifications.
namespace ConversionTabEvent {
inline constexpr const char* RefreshHorizontal = "com.tremolineEvent.refreshHorizontal";
inline constexpr const char* RefreshVertical = "com.tremolineEvent.refreshVertical";
inline constexpr const char* Convert = "com.tremolineEvent.convert";
}  // namespace ConversionTabEvent

/// The program's notification centre: a notification is a name and the object that posts it;
/// observers hear every one, synchronously, on the thread that posts.
class NotificationCenter : public QObject {
  Q_OBJECT
 public:
  static NotificationCenter& defaultCenter();
  void post(const QString& name, QObject* object);

 Q_SIGNALS:
  void posted(const QString& name, QObject* object);
};

/// The conversion screen's tab area: when it is drawn at another width than it last announced it
/// posts the horizontal refresh, else at another height the vertical one (one of the two a drawing).
class ConversionTabView : public QWidget {
  Q_OBJECT
 public:
  explicit ConversionTabView(QWidget* parent = nullptr);
  QSizeF savedSized() const { return savedSized_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSizeF savedSized_{0, 0};
};

/// The table of a conversion's result, a scrolling area: drawn at another size than it last
/// announced, it posts the vertical refresh, then the horizontal one. (There is no live resize to
/// tell apart here: a window manager resizes by steps, each a size of its own.)
class ConversionResultScrollView : public QTableWidget {
  Q_OBJECT
 public:
  ConversionResultScrollView(int rows, int columns, QWidget* parent = nullptr);
  QSizeF savedSized() const { return savedSized_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSizeF savedSized_{0, 0};
};

/// A stack of pages sized by the page it shows, not by the largest: in a scrolling area a short
/// page does not scroll because another page is long.
class CurrentPageStack : public QStackedWidget {
  Q_OBJECT
 public:
  explicit CurrentPageStack(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
};

}  // namespace tremoline::ui
