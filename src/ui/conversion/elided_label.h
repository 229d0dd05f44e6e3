#pragma once

#include <QLabel>

namespace tremoline::ui {

/// A one-line label for a text that may be longer than its place (a path, a status): it shows as much
/// as fits, shortened with an ellipsis, and the whole in its tooltip; it never widens its window.
class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);
  void setFullText(const QString& text);
  QString fullText() const { return full_; }
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void elide();
  QString full_;
  Qt::TextElideMode mode_;
};

}  // namespace tremoline::ui
