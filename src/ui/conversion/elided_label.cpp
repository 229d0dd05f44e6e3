/*
 * Holds the whole text in full_ and passes QLabel a shortened copy, computed anew when the text,
 * the size or the font changes.
 */
#include "ui/conversion/elided_label.h"

#include <QEvent>
#include <QResizeEvent>

namespace tremoline::ui {

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  // Ignored lets a layout make the label narrower than its sizeHint, so a long path cannot push
  // the window wider.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
  full_ = text;
  // The tooltip holds the whole text; the layout checks of the tests read the two alike.
  setProperty("fullText", text);
  setToolTip(text);
  elide();
}

QSize ElidedLabel::minimumSizeHint() const {
  // A text 200 pixels wide asks for 40, one 25 wide for 25.
  return {std::min(40, fontMetrics().horizontalAdvance(full_)), QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) elide();
}

void ElidedLabel::elide() {
  // Line breaks become spaces to keep one line.
  const QString shown =
      fontMetrics().elidedText(QString(full_).replace('\n', ' '), mode_, std::max(0, contentsRect().width()));
  if (shown != text()) QLabel::setText(shown);
}

}  // namespace tremoline::ui
