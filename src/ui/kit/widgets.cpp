/*
 * Draws the program's own controls, progress shapes, rolling counter, timeline chart and edge
 * fade, and adds small helpers for images, text and window sizes. Setters store their values and
 * ask for a repaint, and the paint events draw from that stored state. An animated change moves a
 * separate on-screen value from where it stands towards its target, through animateProgress or,
 * for the chart, an animation object of its own. Counters also share glyph images through a cache,
 * where each image taken must be given back.
 */
#include "ui/kit/widgets.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimerEvent>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/kit/animation.h"
#include "ui/kit/controls.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"

namespace tremoline::ui {

// Blends each channel in a straight line, alpha included: t = 0 gives a, t = 1 gives b, and a red
// of 0.2 against 0.6 at t = 0.5 gives 0.4. Nothing clamps t, so callers keep it within 0 to 1.
static QColor mix(const QColor& a, const QColor& b, qreal t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

FlatButton::FlatButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
  setColors(namedColor("Transparent"), namedColor("GenericBlue"), Qt::white, namedColor("LineColor"), Qt::white,
            Qt::white);
  connect(this, &QPushButton::pressed, this, [this] { animateTo(1); });
  // The activity is 0 at rest, 0.5 under the pointer and 1 while pressed. A release over the
  // button falls back to the hover level, a release elsewhere to rest.
  connect(this, &QPushButton::released, this, [this] { animateTo(underMouse() ? 0.5 : 0); });
}

void FlatButton::setColors(QColor button, QColor activeButton, QColor border, QColor activeBorder, QColor text,
                           QColor activeText) {
  button_ = button;
  activeButton_ = activeButton;
  border_ = border;
  activeBorder_ = activeBorder;
  text_ = text;
  activeText_ = activeText;
  update();
}

QSize FlatButton::sizeHint() const {
  const QFontMetrics metrics(font());
  // 32 is the padding around the text; 24 makes room for a 16 pixel icon and the 8 pixel gap that
  // paintEvent leaves beside it. A text of 100 with an icon gives 156, and a text of 30 without
  // one gives 62, raised to 80.
  return {std::max(80, metrics.horizontalAdvance(text()) + 32 + (icon().isNull() ? 0 : 24)), 32};
}

void FlatButton::animateTo(qreal activity) {
  // Starting from the value on screen lets a move that begins half way through another go on
  // without a jump. No finish callback is passed, so the target is reached by the step with t = 1.
  const qreal from = activity_;
  animateProgress(this, onAnimationDuration_,
                  {{},
                   [this, from, activity](qreal t) {
                     activity_ = from + (activity - from) * t;
                     update();
                   },
                   {}});
}

void FlatButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  if (isEnabled()) animateTo(0.5);
}

void FlatButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  // Unlike enterEvent this does not ask whether the button is enabled, so one that was disabled
  // under the pointer still fades back to rest.
  animateTo(0);
}

namespace {

// Our own buttons paint themselves, so the style's focus frame never shows: the control that the
// keyboard works on gets a ring of its own.
void paintFocusRing(QPainter& painter, const QWidget& widget, qreal radius) {
  // The ring is inset by one pixel because half of its two pixel pen falls outside the path.
  // Saving and restoring the painter leaves the caller's pen and brush as they were.
  if (!widget.hasFocus()) return;
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(namedColor("GenericBlue").lighter(130), 2));
  painter.drawRoundedRect(QRectF(widget.rect()).adjusted(1, 1, -1, -1), radius, radius);
  painter.restore();
}

}  // namespace

void FlatButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A checked button shows its full active colours whatever the pointer does.
  const qreal t = isChecked() ? 1.0 : activity_;
  // A stroke straddles its path, so the box shrinks by half the border width to keep the outer
  // half inside the widget.
  const QRectF box = QRectF(rect()).adjusted(borderWidth_ / 2, borderWidth_ / 2, -borderWidth_ / 2, -borderWidth_ / 2);
  QColor fill = mix(button_, activeButton_, t);
  // The alpha is halved rather than set, so a fill that is transparent stays transparent when the
  // button is disabled.
  if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.5);
  painter.setBrush(fill);
  // A QPen of width 0 still draws a one pixel line, so a button without a border needs NoPen.
  painter.setPen(borderWidth_ > 0 ? QPen(mix(border_, activeBorder_, t), borderWidth_) : Qt::NoPen);
  painter.drawRoundedRect(box, cornerRadius_, cornerRadius_);
  QColor ink = mix(text_, activeText_, t);
  if (!isEnabled()) ink.setAlphaF(0.45);
  painter.setPen(ink);
  painter.setFont(font());
  QRect textBox = rect();
  if (!icon().isNull()) {
    // Icon, gap and text are centred as one group. With a 16 pixel icon and a text of 60 the group
    // is 84 wide; in a button 200 wide the icon starts at 58 and the text at 82. The local width
    // hides the widget's own, hence this->width() below.
    const int side = std::min(iconSize().height(), height() - 8);
    const int width = side + 8 + QFontMetrics(font()).horizontalAdvance(text());
    const int left = (this->width() - width) / 2;
    icon().paint(&painter, QRect(left, (height() - side) / 2, side, side));
    textBox = QRect(left + side + 8, 0, width - side - 8, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
    paintFocusRing(painter, *this, cornerRadius_);
    return;
  }
  painter.drawText(textBox, Qt::AlignCenter, text());
  paintFocusRing(painter, *this, cornerRadius_);
}

Label::Label(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setAlignment(Qt::AlignCenter);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setFrameShape(QFrame::NoFrame);
}

QSize Label::setIcon(const QString& name, const QColor& color, int size) {
  QString found;
  // Each spelling starts from the given name, and the first one with an icon wins: "angle.down" is
  // tried as it stands and then as "angle-down". A name with both signs is never changed in both
  // at once, so "a.b_c" yields "a-b_c" and "a.b-c" but not "a-b-c".
  for (const QString& spelling : {name, QString(name).replace('.', '-'), QString(name).replace('_', '-')}) {
    if (hasIcon(spelling)) {
      found = spelling;
      break;
    }
  }
  if (found.isEmpty()) {
    // An unknown icon hides the label and answers an empty size; a later call with a known name
    // shows it again.
    hide();
    return {};
  }
  QPixmap pixmap = iconPixmap(found, size);
  QPainter painter(&pixmap);
  // SourceIn keeps the alpha already in the pixmap and replaces its colour, so the icon's smooth
  // edges survive the tint. Painting has to end before the pixmap is handed to the label.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(pixmap.rect(), color);
  painter.end();
  setPixmap(pixmap);
  show();
  return pixmap.size();
}

NumberScrollView::NumberScrollView(QWidget* parent)
    : QWidget(parent), cache_(&DefaultImageCache::shared()), color_(namedColor("GenericBlue")) {
  // Measuring and painting below read font_ and not the widget's own font, so a later change of
  // the latter does not alter the counter.
  font_ = QWidget::font();
}

// Without this the boxes would keep this view's holds for good, and the shared cache could never
// evict them.
NumberScrollView::~NumberScrollView() { relinquishImages(); }

void NumberScrollView::setImageCache(NumberScrollLayerImageCache* cache) {
  // This has to come before cache_ changes, because relinquishImages evicts from the cache the
  // images came from. That cache must therefore still exist if any image is held.
  relinquishImages();
  cache_ = cache ? cache : &DefaultImageCache::shared();
  update();
}

// Each entry of held_ stands for exactly one hold, taken in glyphImage, so one relinquish per
// entry settles the account. The holds go before evict is called, since evict passes over boxes
// that still have a count.
void NumberScrollView::relinquishImages() {
  if (held_.empty()) return;
  for (auto& [key, box] : held_) box->relinquish();
  held_.clear();
  // Images no other counter holds go now, so looks that are gone do not pile up.
  cache_->evict();
}

// An image this view already holds is returned without counting again. One found in the cache is
// acquired, which adds a hold, while a newly stored box is born with a count of one that is
// already ours, so only its value is read. Two counters of one look thus bring a box to 2; after
// the first leaves it stands at 1 and stays, and after the second it is evicted.
QImage NumberScrollView::glyphImage(const QString& key, const std::function<QImage()>& draw) {
  if (auto found = held_.find(key); found != held_.end()) return found->second->value();
  if (auto box = cache_->cachedImage(key, font_, color_, std::nullopt, std::nullopt)) {
    held_.emplace(key, box);
    return box->acquire();
  }
  auto box = cache_->cacheImage(draw(), key, font_, color_, std::nullopt, std::nullopt);
  held_.emplace(key, box);
  return box->value();
}

// Without animation, completion runs before this method returns. Otherwise the finish callback
// calls it and disregards the flag it is given, so completion cannot tell how the roll ended.
void NumberScrollView::setText(const QString& text, bool animated, std::function<void()> completion) {
  text_ = text;
  updateGeometry();
  if (!animated || duration_ <= 0) {
    roll_ = 1;
    update();
    if (completion) completion();
    return;
  }
  animateProgress(this, duration_,
                  {{},
                   [this](qreal t) {
                     roll_ = t;
                     update();
                   },
                   [completion](bool) {
                     if (completion) completion();
                   }},
                  QEasingCurve::OutCubic);
  if (skipAnimations) update();
}

void NumberScrollView::setFont(const QFont& font, const QColor& color) {
  // held_ is keyed by glyph alone, without font or colour, so it has to be emptied here; otherwise
  // glyphImage would go on returning images in the old look.
  relinquishImages();
  font_ = font;
  color_ = color;
  updateGeometry();
  update();
}

void NumberScrollView::setKerning(qreal numeric, qreal alpha) {
  relinquishImages();
  numericKerning_ = numeric;
  alphaKerning_ = alpha;
  update();
}

// Digits all take the widest digit's advance, so that a rolling count does not jitter.
static qreal advanceOf(const QFontMetricsF& metrics, QChar c) {
  // isDigit is true for decimal digits of any script, and all of them get the width of the widest
  // ASCII digit.
  if (!c.isDigit()) return metrics.horizontalAdvance(c);
  qreal widest = 0;
  for (char d = '0'; d <= '9'; ++d) widest = std::max(widest, metrics.horizontalAdvance(QChar(d)));
  return widest;
}

QSize NumberScrollView::sizeHint() const {
  const QFontMetricsF metrics(font_);
  qreal width = 0;
  // paintEvent adds up the same advances and kerning, and the two sums must stay alike. With
  // digits 8 wide, a comma of 3 and no kerning, "1,250" measures 35 and asks for 39, which leaves
  // paintEvent enough room to draw it unscaled.
  for (const QChar c : text_) width += advanceOf(metrics, c) + (c.isDigit() ? numericKerning_ : alphaKerning_);
  return {int(std::ceil(std::max<qreal>(width, 20))) + 4, int(std::ceil(metrics.height())) + 2};
}

QSize NumberScrollView::minimumSizeHint() const {
  const QSize whole = sizeHint();
  // A layout may squeeze the counter down to 40 pixels, because paintEvent shrinks a text that
  // does not fit.
  return {std::min(whole.width(), 40), whole.height()};
}

// Glyph images are drawn at twice the size, so they stay sharp on dense screens.
static constexpr qreal kGlyphScale = 2;

static QImage glyphCanvas(qreal width, qreal height) {
  // Rounding up keeps a fraction of a pixel from being cut off: a width of 8.3 becomes 16.6 and
  // then 17 image pixels.
  QImage image(int(std::ceil(width * kGlyphScale)), int(std::ceil(height * kGlyphScale)),
               QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined contents, so it is cleared before glyphs are drawn over it.
  image.fill(Qt::transparent);
  return image;
}

void NumberScrollView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QFontMetricsF metrics(font_);
  const qreal cell = metrics.height();
  const qreal digitWidth = advanceOf(metrics, '0');
  // Stacks the glyphs in one column, each in a cell one line high. The painter is scaled, so the
  // positions inside are in widget units although the image has twice the pixels. Row r has its
  // baseline at r * cell plus the ascent.
  const auto drawGlyphs = [&](qreal width, const QString& glyphs) {
    QImage image = glyphCanvas(width, cell * qreal(glyphs.size()));
    QPainter glyph(&image);
    glyph.setRenderHint(QPainter::TextAntialiasing);
    glyph.scale(kGlyphScale, kGlyphScale);
    glyph.setFont(font_);
    glyph.setPen(color_);
    // Each glyph stands in the middle of its cell, as figures of one width are designed to.
    for (int row = 0; row < glyphs.size(); ++row) {
      const qreal inset = std::max<qreal>(0, (width - metrics.horizontalAdvance(glyphs[row])) / 2);
      glyph.drawText(QPointF(inset, row * cell + metrics.ascent()), QString(glyphs[row]));
    }
    return image;
  };
  // One strip for all digits, counting down so that the digit below each one is the one before it;
  // the 9 comes again at the end for the roll from 0 to 9.
  const QImage strip =
      glyphImage(QStringLiteral("NumberScrollView.digits"), [&] { return drawGlyphs(digitWidth, "98765432109"); });
  qreal total = 0;
  for (const QChar c : text_) total += advanceOf(metrics, c) + (c.isDigit() ? numericKerning_ : alphaKerning_);
  // Narrower than the text (a small window, a large count): the whole text shrinks to fit rather
  // than losing its ends.
  const qreal fit = total > 0 ? std::min<qreal>(1, (width() - 2) / total) : 1;
  // The clip is set before the transform, so it stays the widget's own rectangle. Moving the
  // centre to the origin, scaling and moving back shrinks the text about the middle, which lets x
  // and top be computed as if nothing were scaled. With a width of 60 and a total of 116, fit is
  // 0.5 and x is -28, and the text lands between 1 and 59.
  painter.setClipRect(rect());
  painter.translate(width() / 2.0, height() / 2.0);
  painter.scale(fit, fit);
  painter.translate(-width() / 2.0, -height() / 2.0);
  qreal x = (width() - total) / 2;
  const qreal top = (height() - cell) / 2;
  const int n = int(text_.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = text_[i];
    const qreal advance = advanceOf(metrics, c);
    if (c.isDigit()) {
      // The strip begins with 9, so digit 9 is row 0 and digit 0 is row 9. Only the value counts
      // here, so a digit of another script appears as the ASCII one.
      qreal row = 9 - c.digitValue();
      if (roll_ < 1) {
        // Column i ends its roll at the share (i + 2) / (n + 1) of the whole; it passes ten digits.
        const qreal share = std::min<qreal>(1, roll_ * (n + 1) / (i + 2));
        // position is how many digits the column still has to pass, and the whole part picks the
        // digit while the fraction slides towards the next row. For a target of 4 at share 0.75 it
        // is 2.5: shown is 6, and row is 3.5, half way between 6 and 5. At share 0 it is 10, so
        // the column starts on its target digit and the former text plays no part.
        const qreal position = (1 - share) * 10;
        const int shown = (c.digitValue() + int(std::floor(position))) % 10;
        row = 9 - shown + (position - std::floor(position));
      }
      // The target is in widget units but the source rectangle is in image pixels, hence the scale
      // on each of its sides.
      painter.drawImage(QRectF(x, top, advance, cell), strip,
                        QRectF(0, row * cell * kGlyphScale, advance * kGlyphScale, cell * kGlyphScale));
    } else if (!c.isSpace()) {
      const QImage glyph = glyphImage(QStringLiteral("NumberScrollView.characters.") + c,
                                      [&] { return drawGlyphs(advance, QString(c)); });
      painter.drawImage(QRectF(x, top, advance, cell), glyph);
    }
    x += advance + (c.isDigit() ? numericKerning_ : alphaKerning_);
  }
}

TeardownSpinnerView::TeardownSpinnerView(QWidget* parent) : QWidget(parent) {
  stroke_ = hasNamedColor("GenericBlue") ? namedColor("GenericBlue") : QColor(Qt::white);
}

void TeardownSpinnerView::setSpeed(qreal speed) { speed_ = speed; }

void TeardownSpinnerView::showEvent(QShowEvent*) {
  // The check for a running timer keeps a repeated show event from starting a second one, whose
  // identifier would overwrite the first. With animations skipped the spinner stands still.
  if (timer_ == 0 && !skipAnimations) timer_ = startTimer(16);
}

void TeardownSpinnerView::hideEvent(QHideEvent*) {
  if (timer_ != 0) killTimer(timer_);
  // Zero means that no timer runs, which lets the next showEvent start one.
  timer_ = 0;
}

void TeardownSpinnerView::timerEvent(QTimerEvent*) {
  // At speed 1 a turn takes 90 ticks of 16 ms, about 1.4 seconds. The remainder keeps the angle
  // from growing without end.
  angle_ = std::fmod(angle_ + 4 * speed_, 360.0);
  update();
}

void TeardownSpinnerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height()) - strokeWidth_ * 2;
  const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
  painter.setPen(QPen(namedColor("LineColor"), strokeWidth_));
  painter.drawEllipse(box);
  painter.setPen(QPen(stroke_, strokeWidth_, Qt::SolidLine, Qt::RoundCap));
  // The arc breathes as it turns: 90 degrees long at angle 0, 150 at 90 and 30 at 270. drawArc
  // counts sixteenths of a degree counter-clockwise, so the negated start angle turns it
  // clockwise.
  const qreal span = 90 + 60 * std::sin(angle_ * M_PI / 180);
  painter.drawArc(box, int(-angle_ * 16), int(span * 16));
}

ImageMorphingView::ImageMorphingView(QWidget* parent) : QWidget(parent) {}

void ImageMorphingView::setImages(const QPixmap& first, const QPixmap& second) {
  first_ = first;
  second_ = second;
  update();
}

void ImageMorphingView::setProgress(qreal progress) {
  progress_ = std::clamp<qreal>(progress, 0, 1);
  update();
}

void ImageMorphingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The ring's pen is 6 wide and reaches 3 beyond the path on each side; taking off 8 leaves one
  // pixel to spare.
  const qreal side = std::min(width(), height()) - 8;
  const QRectF ring((width() - side) / 2, (height() - side) / 2, side, side);
  painter.setPen(QPen(namedColor("LineColor"), 6));
  painter.drawEllipse(ring);
  painter.setPen(QPen(namedColor("GenericBlue"), 6, Qt::SolidLine, Qt::RoundCap));
  // The arc starts at 90 degrees, which is twelve o'clock, and a negative span runs clockwise. A
  // progress of 0.25 gives -1440 sixteenths, a quarter turn to three o'clock.
  painter.drawArc(ring, 90 * 16, int(-progress_ * 360 * 16));
  const qreal inner = side * 0.55;
  const QRectF image(ring.center().x() - inner / 2, ring.center().y() - inner / 2, inner, inner);
  // The two opacities add up to one, so the first picture fades as the second appears. They are
  // set after the ring is drawn, which therefore keeps its full strength.
  painter.setOpacity(1 - progress_);
  if (!first_.isNull()) painter.drawPixmap(image.toRect(), first_);
  painter.setOpacity(progress_);
  if (!second_.isNull()) painter.drawPixmap(image.toRect(), second_);
}

FlatPopUpButton::FlatPopUpButton(QWidget* parent) : QComboBox(parent) {
  // A pop-up takes the focus from a click or the keyboard, never from the wheel passing over it.
  setFocusPolicy(Qt::StrongFocus);
}

FlatPopUpButton::Colors FlatPopUpButton::colors(Look look) {
  const auto grey = [](float white, float alpha) { return QColor::fromRgbF(white, white, white, alpha); };
  switch (look) {
    case Look::disabled:
      return {grey(0, 0.5f), grey(1.0f / 3, 1)};
    case Look::highlighted:
      return {grey(2.0f / 3, 0.5f), grey(1, 1)};
    case Look::on:
      return {grey(1.0f / 3, 0), grey(2.0f / 3, 1)};
    case Look::plain:
      break;
  }
  return {grey(1.0f / 3, 0.5f), grey(0.5f, 1)};
}

// The order of the tests is the precedence: disabled hides an open list, and an open list hides
// the on state.
FlatPopUpButton::Look FlatPopUpButton::look() const {
  if (!isEnabled()) return Look::disabled;
  if (open_) return Look::highlighted;
  if (on_) return Look::on;
  return Look::plain;
}

void FlatPopUpButton::showPopup() {
  // Set before the list opens, so that a repaint caused by the opening already finds the
  // highlighted look.
  open_ = true;
  update();
  QComboBox::showPopup();
}

void FlatPopUpButton::hidePopup() {
  QComboBox::hidePopup();
  open_ = false;
  update();
}

void FlatPopUpButton::showEvent(QShowEvent* event) {
  QComboBox::showEvent(event);
  // The icon is made once, on the first show; later shows keep it. As a child it belongs to the
  // button, and it lets mouse events through so that a click on the angle still opens the list.
  if (rightIcon_) return;
  rightIcon_ = new Label({}, this);
  rightIcon_->setObjectName("flatPopUpRightIcon");
  rightIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The angle keeps the colour of the first look it was shown in.
  rightIcon_->setIcon("angle.down", colors(look()).stroke, 10);
  placeRightIcon();
  rightIcon_->show();
}

void FlatPopUpButton::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  placeRightIcon();
}

void FlatPopUpButton::placeRightIcon() {
  // A resize can arrive before the first show, when there is no icon to place yet.
  if (!rightIcon_) return;
  rightIcon_->setAlignment(Qt::AlignCenter);
  // Centred one point below the middle; two points shorter than the button so it stays inside it.
  rightIcon_->setGeometry(width() - 5 - 20, 2, 20, std::max(0, height() - 2));
}

void FlatPopUpButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Colors look = colors(this->look());
  QPainterPath frame;
  frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  painter.fillPath(frame, look.fill);
  painter.setPen(QPen(look.stroke, 0.5));
  painter.drawPath(frame);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  // The 30 pixels kept free on the right hold the icon's 20, its 5 pixel margin and a gap of 5;
  // longer text is elided to fit.
  const QRect text = rect().adjusted(8, 0, -30, 0);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(currentText(), Qt::ElideRight, text.width()));
  paintFocusRing(painter, *this, 3);
}

void FlatPopUpButton::wheelEvent(QWheelEvent* event) {
  // A turn of the wheel over a pop-up scrolls what holds it; only a pop-up the user chose (it has
  // the focus) changes its value.
  if (!hasFocus()) {
    event->ignore();
    return;
  }
  QComboBox::wheelEvent(event);
}

namespace {

// The chart's colours: the peaks, the hovered peak, the axis, the year separators and labels.
const QColor kPeakFill = QColor::fromRgbF(0.09f, 0.45f, 0.78f);
const QColor kPeakLine = QColor::fromRgbF(0.07f, 0.37f, 0.63f);
const QColor kPeakHighlightFill = QColor::fromRgbF(0.22f, 0.62f, 0.97f);
const QColor kPeakHighlightLine = QColor::fromRgbF(1, 1, 1);
const QColor kAxis = QColor::fromRgbF(0.28f, 0.3f, 0.3f);
const QColor kSeparator = QColor::fromRgbF(1, 1, 1, 0.6f);
const QColor kYearText = QColor::fromRgbF(1, 1, 1, 0.6f);
constexpr int kGrowthDelayMs = 300;
constexpr int kGrowthMs = 500;

QFont yearFont() { return uiFont(FontRole::bold, 15); }

QFont yearLabelFont() {
  QFont font = uiFont(FontRole::thin, 20);
  font.setPixelSize(20);
  return font;
}

}  // namespace

TimelineDensityView::TimelineDensityView(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(60);
  // Without tracking, move events would come only while a mouse button is held, and hovering would
  // show nothing.
  setMouseTracking(true);
  tooltip_ = new ToolTip(this);
  // Wide and tall enough for a range of two dates over the count.
  tooltip_->setupToolTip(QPoint(5, 0), QSize(210, 44));
}

TimelineDensityView::~TimelineDensityView() = default;

void TimelineDensityView::setShowYearLabels(bool show) {
  showYearLabels_ = show;
  rebuild();
  update();
}

void TimelineDensityView::setDensityFunction(std::vector<core::CountOnDate> counts) {
  counts_ = std::move(counts);
  // An empty list clears the chart: nothing of an earlier catalog stays.
  bins_ = app::timelineBins(counts_, kNumberOfIntervals);
  // The tooltip describes a bin of the former list, so it goes before the new bins are laid out.
  // rebuild and startGrowth both read bins_ and have to follow its assignment.
  tooltip_->hideToolTip();
  rebuild();
  startGrowth();
  update();
}

// Lays out the year axis for the present width and keeps it as the base that yearAxis adjusts when
// painting. The axis stays empty when labels are off or the bins have no dates. The hover areas
// are renewed in either case.
void TimelineDensityView::rebuild() {
  builtAxis_ = {};
  if (showYearLabels_ && bins_.startDate && bins_.endDate) {
    builtAxis_ =
        app::yearAxis(*bins_.startDate, *bins_.endDate, width(), QFontMetricsF(yearFont()).horizontalAdvance("8888"));
  }
  layoutAreas();
}

app::YearAxis TimelineDensityView::yearAxis() const {
  if (!showYearLabels_ || !bins_.startDate || !bins_.endDate) return {};
  return app::relaidYearAxis(builtAxis_, *bins_.startDate, *bins_.endDate, width(),
                             QFontMetricsF(yearFont()).horizontalAdvance("8888"));
}

void TimelineDensityView::layoutAreas() {
  const QRectF chart = chartRect();
  tracker_.setAreas(app::timelineHoverAreas(bins_.bins, bins_.maxCount, chart.width(), chart.height(), kAxisWidth));
  // New areas may leave no bin tracked, and then nothing remains for the tooltip to describe.
  if (!tracker_.trackedBin()) tooltip_->hideToolTip();
}

void TimelineDensityView::startGrowth() {
  if (growthAnimation_ != nullptr) {
    // The former run is stopped and deleted first, which also drops its connections, so it can no
    // longer write to growth_ beside the new one. An animation that has ended is kept until the
    // next call, so the pointer stays valid.
    growthAnimation_->stop();
    delete growthAnimation_;
    growthAnimation_ = nullptr;
  }
  if (skipAnimations || bins_.bins.empty()) {
    growth_ = 1;
    return;
  }
  // The peaks stand as built for a moment, then rise to their heights, easing out.
  growth_ = 0;
  growthAnimation_ = new QVariantAnimation(this);
  growthAnimation_->setStartValue(0.0);
  growthAnimation_->setEndValue(1.0);
  growthAnimation_->setDuration(kGrowthDelayMs + kGrowthMs);
  connect(growthAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // The value runs evenly over all 800 ms, and the first 300 of them give no growth. At 0.6875
    // the clock stands at 550 ms, 250 into the rise; that is half of 500, which the easing turns
    // into 0.75.
    const qreal elapsed = value.toReal() * (kGrowthDelayMs + kGrowthMs) - kGrowthDelayMs;
    growth_ = elapsed <= 0 ? 0 : QEasingCurve(QEasingCurve::OutQuad).valueForProgress(elapsed / kGrowthMs);
    update();
  });
  connect(growthAnimation_, &QVariantAnimation::finished, this, [this] {
    growth_ = 1;
    update();
  });
  growthAnimation_->start();
}

QRectF TimelineDensityView::chartRect() const { return QRectF(0, 0, width(), height()); }

std::vector<std::optional<app::DensityPeak>> TimelineDensityView::peaks() const {
  const QRectF chart = chartRect();
  return app::densityPeaks(bins_.bins, bins_.maxCount, chart.width(), chart.height(), kAxisWidth);
}

std::vector<std::pair<std::size_t, QRectF>> TimelineDensityView::hoverRects() const {
  std::vector<std::pair<std::size_t, QRectF>> rects;
  const QRectF chart = chartRect();
  // The top edge is the chart's bottom minus both y and height: an area at y 10 and 20 high, in a
  // chart 100 high, starts at 70 in the widget.
  for (const auto& area : tracker_.areas()) {
    // The areas have y up from the chart's bottom edge.
    rects.emplace_back(area.bin,
                       QRectF(chart.left() + area.x, chart.bottom() - area.y - area.height, area.width, area.height));
  }
  return rects;
}

int TimelineDensityView::currentTrackedBin() const {
  const auto bin = tracker_.trackedBin();
  return bin ? int(*bin) : -1;
}

void TimelineDensityView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the width shapes the year axis, so a change of height alone needs just the new hover
  // areas.
  if (event->size().width() != event->oldSize().width()) rebuild();
  layoutAreas();
  // The first resize has no valid old size, so it does not restart the growth; a real change of
  // size plays it again.
  if (event->oldSize().isValid() && event->size() != event->oldSize()) startGrowth();
}

void TimelineDensityView::trackPointer(const QPointF& position) {
  const QRectF chart = chartRect();
  // The position is turned to the chart's upward y before the tracker sees it. The tooltip is
  // filled and placed only when move answers true, so it does not follow each movement of the
  // pointer.
  if (!tracker_.move(position.x() - chart.left(), chart.bottom() - position.y())) return;
  update();
  const auto bin = tracker_.trackedBin();
  if (!bin) {
    tooltip_->hideToolTip();
    return;
  }
  const auto tip = app::timelineTooltip(bins_, *bin);
  // The bubble ends at the pointer, above the middle of the chart, and never leaves it on the left.
  const int w = tooltip_->width();
  const int h = tooltip_->height();
  const int left = int(app::timelineTooltipLeft(position.x(), w));
  // The bubble ends half its height above the middle. With a chart 200 high and a bubble of 44,
  // top is 34 and the bottom edge 78; in a chart 100 high the sum is -16 and becomes 0.
  const int top = std::max(0, int(height() / 2.0 - 1.5 * h));
  tooltip_->showToolTip(QString::fromStdString(tip.title), QString::fromStdString(tip.subtitle), QPoint(left, top),
                        100);
}

void TimelineDensityView::mouseMoveEvent(QMouseEvent* event) {
  trackPointer(event->position());
  QWidget::mouseMoveEvent(event);
}

void TimelineDensityView::leaveEvent(QEvent* event) {
  if (tracker_.leave()) update();
  tooltip_->hideToolTip();
  QWidget::leaveEvent(event);
}

void TimelineDensityView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF chart = chartRect();
  // The chart's coordinates have y up from its bottom edge.
  const auto toView = [&](double x, double y) { return QPointF(chart.left() + x, chart.bottom() - y); };
  const double axisY = kAxisWidth + 5;
  const double w = chart.width();
  const double h = chart.height();

  // Behind the peaks: the year labels, then the separators (dotted; the unlabelled ones short,
  // thin and in the axis colour).
  const auto axis = yearAxis();
  if (!axis.separators.empty()) {
    painter.setFont(yearLabelFont());
    for (std::size_t i = 0; i < axis.separators.size(); ++i) {
      const double labelWidth = axis.labelWidth(i, w);
      // A label that is hidden or has no room is skipped here, but its separator is still drawn by
      // the next loop.
      if (!axis.labelShown(i) || labelWidth <= 0) continue;
      const auto& separator = axis.separators[i];
      painter.setPen(kYearText);
      painter.drawText(QRectF(toView(separator.x + 10, h - 5), QSizeF(std::max(labelWidth, 60.0), 24)),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::number(separator.year));
    }
    for (std::size_t i = 0; i < axis.separators.size(); ++i) {
      const auto& separator = axis.separators[i];
      const bool tall = axis.separatorTall(i);
      const double lineWidth = axis.labelCapacity <= 0 ? 0.5 : tall ? 1.0 : 0.7;
      // Dash lengths count in pen widths, so 0.01 / lineWidth is a dash 0.01 units long at each
      // width. The round caps swell it into a dot as wide as the line.
      QPen pen(axis.labelCapacity <= 0 ? QColor(Qt::white)
               : tall                  ? kSeparator
                                       : kAxis,
               lineWidth, Qt::CustomDashLine, Qt::RoundCap);
      // Round dots twice the line width apart.
      pen.setDashPattern({0.01 / lineWidth, 2});
      painter.setPen(pen);
      const double top = tall ? h - 5 : h - 35;
      painter.drawLine(toView(separator.x, axisY - 0.5), toView(separator.x, top - 0.5));
    }
  }

  auto peakList = peaks();
  // The room above the axis: since axisY is kAxisWidth + 5, a peak of ratio 1 ends at h - 5. The
  // lower bound of zero keeps peaks from turning upside down in a very low widget.
  const double plot = std::max(0.0, h - 10 - kAxisWidth);
  // Only bins that have a peak enter this list, which is why the sort and the drawing loop may
  // read the optionals without asking again.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < peakList.size(); ++i)
    if (peakList[i]) order.push_back(i);
  // Higher peaks first, so the lower ones are drawn in front.
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return peakList[a]->z < peakList[b]->z; });
  const auto tracked = tracker_.trackedBin();
  for (auto i : order) {
    const auto& peak = *peakList[i];
    // Moves from the built height to the true one: with ratios 0.1 and 0.9, a growth of 0.5 draws
    // 0.5.
    const double ratio = peak.builtRatio + (peak.ratio - peak.builtRatio) * growth_;
    const double top = ratio * plot;
    // An empty optional equals no index, so nothing is highlighted while no bin is tracked.
    const bool highlighted = tracked == i;
    // The path is left open along its base: filling closes it by itself, while the stroke follows
    // only the two slopes.
    QPainterPath path(toView(peak.left, axisY));
    path.lineTo(toView(peak.left + peak.base / 2, axisY + top));
    path.lineTo(toView(peak.left + peak.base, axisY));
    painter.fillPath(path, highlighted ? kPeakHighlightFill : kPeakFill);
    painter.strokePath(
        path, QPen(highlighted ? kPeakHighlightLine : kPeakLine, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  // Drawn after the peaks, so the axis covers their feet.
  painter.setPen(QPen(kAxis, kAxisWidth, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(toView(5, axisY), toView(w - 5, axisY));
  painter.setPen(Qt::NoPen);
  painter.setBrush(kAxis);
  for (const double x : {5.0, w - 5}) painter.drawEllipse(toView(x, axisY), kAxisWidth * 2, kAxisWidth * 2);
}

LinearProgressIndicator::LinearProgressIndicator(QWidget* parent) : QWidget(parent) {
  setFixedHeight(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearProgressIndicator::setValue(qreal value) {
  // The value is cut to the present maximum and the excess is lost, so a larger maximum has to be
  // set before the value that needs it.
  value = std::clamp<qreal>(value, 0, maximum_);
  if (value == value_) return;
  value_ = value;
  update();
}

void LinearProgressIndicator::setMaximum(qreal maximum) {
  // A negative maximum becomes zero, because std::clamp needs an upper bound no lower than its
  // lower one. Lowering the maximum from 100 to 50 cuts a value of 80 to 50, and raising it again
  // does not bring the 80 back.
  maximum_ = std::max<qreal>(0, maximum);
  value_ = std::clamp<qreal>(value_, 0, maximum_);
  update();
}

void LinearProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = track.height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(namedColor("LineColor"));
  painter.drawRoundedRect(track, radius, radius);
  if (fraction() <= 0) return;
  QRectF filled = track;
  // A filled part narrower than it is high could not keep its round ends. In a widget 200 by 6 the
  // track is 199 by 5, so 1 percent would be 1.99 wide and is drawn 5 wide.
  filled.setWidth(std::max(track.height(), track.width() * fraction()));
  painter.setBrush(namedColor("GenericBlue"));
  painter.drawRoundedRect(filled, radius, radius);
}

GradientView::GradientView(QWidget* parent) : QWidget(parent) {}

void GradientView::setColors(QColor top, QColor bottom) {
  top_ = top;
  bottom_ = bottom;
  update();
}

void GradientView::setPoints(QPointF start, QPointF end) {
  start_ = start;
  end_ = end;
  update();
}

void GradientView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // start_ and end_ are shares of the widget's size, so the gradient stretches with it: from (0,
  // 0) to (0, 1) runs from the top edge to the bottom one at any size.
  QLinearGradient gradient(start_.x() * width(), start_.y() * height(), end_.x() * width(), end_.y() * height());
  gradient.setColorAt(0, top_);
  gradient.setColorAt(1, bottom_);
  painter.fillRect(rect(), gradient);
}

CircularProgressBar::CircularProgressBar(QColor innerTrack, QColor outerTrack, qreal lineWidth, int animationMs,
                                         QWidget* parent)
    : QWidget(parent), inner_(innerTrack), outer_(outerTrack), lineWidth_(lineWidth), animationMs_(animationMs) {}

void CircularProgressBar::setProgress(qreal progress) {
  progress_ = std::clamp<qreal>(progress, 0, 1);
  // progress_ is the goal and shown_ what is drawn. Starting from shown_ lets a new value that
  // arrives during a run carry on from the arc on screen.
  const qreal from = shown_;
  const qreal to = progress_;
  animateProgress(this, animationMs_,
                  {{},
                   [this, from, to](qreal t) {
                     shown_ = from + (to - from) * t;
                     update();
                   },
                   [this, to](bool finished) {
                     // Only a finished run sets the goal exactly; otherwise shown_ keeps its last
                     // step, from which the next call sets out.
                     if (finished) shown_ = to;
                     update();
                   }});
}

void CircularProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half the line lies outside the path on each side, so one line width is taken off, plus a pixel
  // of margin at either edge.
  const qreal side = std::min(width(), height()) - lineWidth_ - 2;
  const QRectF ring((width() - side) / 2, (height() - side) / 2, side, side);
  painter.setPen(QPen(outer_, lineWidth_));
  painter.drawEllipse(ring);
  painter.setPen(QPen(inner_, lineWidth_, Qt::SolidLine, Qt::RoundCap));
  painter.drawArc(ring, 90 * 16, int(-shown_ * 360 * 16));
}

MaskProgressBar::MaskProgressBar(QColor color, QWidget* parent) : QWidget(parent), color_(color) {}

void MaskProgressBar::setProgress(qreal progress) {
  progress_ = std::clamp<qreal>(progress, 0, 1);
  const qreal from = shown_;
  const qreal to = progress_;
  if (!animate_) {
    shown_ = to;
    update();
    return;
  }
  // The wedge passes through a fixed number of intermediate shapes, as keyframes would.
  animateProgress(this, animationMs_,
                  {{},
                   [this, from, to](qreal t) {
                     // Rounds the time to whole steps: with ten of them, t = 0.34 would count as
                     // 0.3, and the wedge would stay put until the next step.
                     const qreal stepped = std::round(t * stepsAnimation) / stepsAnimation;
                     shown_ = from + (to - from) * stepped;
                     update();
                   },
                   [this, to](bool finished) {
                     if (finished) shown_ = to;
                     update();
                   }});
}

void MaskProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height()) - 2;
  const QRectF disc((width() - side) / 2, (height() - side) / 2, side, side);
  QColor fill = color_;
  fill.setAlphaF(0.35);
  painter.setPen(QPen(color_, 1));
  painter.setBrush(fill);
  const int span = int(shown_ * 360 * 16);
  // The wedge opens from twelve o'clock, clockwise with a negative span and counter-clockwise when
  // inverted.
  painter.drawPie(disc, 90 * 16, inverted_ ? span : -span);
}

Step::Step(QWidget* parent) : QWidget(parent) { setFixedSize(12, 12); }

void Step::setOn(bool on, bool animated) {
  // Setting the same state again neither repaints nor restarts a running change.
  if (on == on_) return;
  on_ = on;
  const qreal from = look_;
  const qreal to = on ? 1 : 0;
  animateProgress(this, animated ? 250 : 0,
                  {{},
                   [this, from, to](qreal t) {
                     look_ = from + (to - from) * t;
                     update();
                   },
                   [this, to](bool) {
                     // Set whatever the flag says, so the dot does not rest between its two
                     // colours.
                     look_ = to;
                     update();
                   }});
}

void Step::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(mix(namedColor("LineColor"), namedColor("GenericBlue"), look_));
  painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

AspectFillImageView::AspectFillImageView(QWidget* parent) : QWidget(parent) {}

void AspectFillImageView::setImage(const QPixmap& image) {
  image_ = image;
  update();
}

void AspectFillImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QSizeF size = image_.size();
  // Expanding covers the whole widget and lets the longer side stick out; the other mode fits the
  // image inside. A 200 by 100 image in a 100 by 100 widget stays 200 by 100 and starts at x =
  // -50, or becomes 100 by 50 and starts at y = 25.
  size.scale(this->size(), fill_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
  // An expanded image reaches beyond the widget, and the clip cuts off the overhang.
  painter.setClipRect(rect());
  painter.drawPixmap(target, image_, QRectF(image_.rect()));
}

std::vector<std::pair<qreal, qreal>> fadeMaskStops(FadeMaskEdges edges, qreal fraction) {
  // Above one half the two inner stops of the double fade would change places. With 0.2 that fade
  // has its stops at 0, 0.2, 0.8 and 1, and the content is fully visible between the middle two.
  // In each pair the position comes first, then the visibility of the content.
  fraction = std::clamp<qreal>(fraction, 0, 0.5);
  switch (edges) {
    case FadeMaskEdges::upper:
      return {{0, 0}, {fraction, 1}, {1, 1}};
    case FadeMaskEdges::lower:
      return {{0, 1}, {1 - fraction, 1}, {1, 0}};
    case FadeMaskEdges::both:
      return {{0, 0}, {fraction, 1}, {1 - fraction, 1}, {1, 0}};
  }
  return {{0, 1}, {1, 1}};
}

FadeMask::FadeMask(QWidget* area, FadeMaskEdges edges, qreal fraction)
    : QWidget(area), edges_(edges), fraction_(fraction) {
  setObjectName("fadeMask");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The mask is a child of the area and does not resize with it by itself, so it watches the
  // area's events to keep its size.
  area->installEventFilter(this);
  setGeometry(0, 0, std::max(0, area->width() - scrollerStrip), area->height());
  raise();
  // The area, or the viewport of a scroll area: the mask follows its vertical scroller.
  auto* scrollArea = qobject_cast<QAbstractScrollArea*>(area);
  if (scrollArea == nullptr) {
    scrollArea = qobject_cast<QAbstractScrollArea*>(area->parentWidget());
    // A scroll area found as the parent counts only if this widget is its viewport; any other
    // child would not move with the scroller.
    if (scrollArea != nullptr && scrollArea->viewport() != area) scrollArea = nullptr;
  }
  if (scrollArea != nullptr) {
    scroller_ = scrollArea->verticalScrollBar();
    connect(scroller_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    // The range matters as well as the value: content that grows can make the lower edge fade
    // although the scroller has not moved.
    connect(scroller_, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
  }
}

std::optional<FadeMaskEdges> FadeMask::fadedEdges() const {
  // Without a scroller the chosen edges always fade. With one, an edge fades only where content is
  // hidden beyond it: at the top of a long list a mask for both edges gives just the lower one,
  // and a list that fits gives none.
  if (!scroller_) return edges_;
  const bool above = scroller_->value() > scroller_->minimum();
  const bool below = scroller_->value() < scroller_->maximum();
  const bool upper = above && edges_ != FadeMaskEdges::lower;
  const bool lower = below && edges_ != FadeMaskEdges::upper;
  if (upper && lower) return FadeMaskEdges::both;
  if (upper) return FadeMaskEdges::upper;
  if (lower) return FadeMaskEdges::lower;
  return std::nullopt;
}

bool FadeMask::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) {
    const auto* area = static_cast<QWidget*>(watched);
    setGeometry(0, 0, std::max(0, area->width() - scrollerStrip), area->height());
    raise();
  }
  // The resize is only observed; passing it on to the base class leaves the area to handle it as
  // usual.
  return QWidget::eventFilter(watched, event);
}

void FadeMask::paintEvent(QPaintEvent*) {
  const auto edges = fadedEdges();
  if (!edges) return;
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  QColor behind = backgroundColor();
  for (const auto& [at, opacity] : fadeMaskStops(*edges, fraction_)) {
    // The fade is background colour painted over the content, not true transparency, so the alpha
    // is the reverse of the content's visibility. It therefore looks right only where the area
    // lies on that background.
    behind.setAlphaF(1 - opacity);
    gradient.setColorAt(at, behind);
  }
  painter.fillRect(rect(), gradient);
}

QImage resizedImage(const QImage& image, int width, int height) {
  return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage tintedImage(const QImage& image, const QColor& color) {
  // The tint is painted on a converted copy, so the caller's image stays unchanged. The conversion
  // also admits indexed images, on which QPainter cannot paint.
  QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&tinted);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(tinted.rect(), color);
  return tinted;
}

QSizeF textSize(const QString& text, const QFont& font) { return QFontMetricsF(font).size(Qt::TextSingleLine, text); }

QString kindTitle(const std::string& kindName) {
  QString title = QString::fromStdString(kindName);
  // A generation number written against the name ("Luminar4", "Luminar3") gets its space.
  int digits = int(title.size());
  while (digits > 0 && title[digits - 1].isDigit()) --digits;
  // "Abc12" becomes "Abc 12". A name made of digits alone, one without digits at its end, or one
  // that already has the space stays as it is.
  if (digits > 0 && digits < title.size() && title[digits - 1].isLetter()) title.insert(digits, ' ');
  return title;
}

void fitToScreen(QWidget* window, QSize preferred, QSize minimum) {
  const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  // With no screen to measure against, the sizes are taken as given.
  if (screen == nullptr) {
    if (minimum.isValid()) window->setMinimumSize(minimum);
    window->resize(preferred);
    return;
  }
  // The frame (title bar, borders) takes some of the area too.
  const QSize available = screen->availableGeometry().size() - QSize(16, 48);
  // The minimum is cut as well, since a minimum larger than the screen would force the window
  // beyond it.
  if (minimum.isValid()) window->setMinimumSize(minimum.boundedTo(available));
  // An available area of 1280 by 720 leaves 1264 by 672 after the frame. A preferred 1400 by 600
  // with a minimum of 900 by 700 is first cut to 1264 by 600 and then raised to 1264 by 672,
  // because the minimum was itself cut to 672.
  window->resize(preferred.boundedTo(available).expandedTo(window->minimumSize()));
}

}  // namespace tremoline::ui
