#pragma once

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/browser_model.h"
#include "app/timeline_bins.h"
#include "core/util/count_on_date.h"
#include "ui/kit/image_cache.h"

class QVariantAnimation;

namespace tremoline::ui {

class ToolTip;

/// A flat, bordered button whose colours change when it is pressed or hovered.
class FlatButton : public QPushButton {
  Q_OBJECT
 public:
  explicit FlatButton(const QString& text = {}, QWidget* parent = nullptr);
  void setColors(QColor button, QColor activeButton, QColor border, QColor activeBorder, QColor text,
                 QColor activeText);
  void setBorderWidth(qreal width) {
    borderWidth_ = width;
    update();
  }
  void setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
  }
  void setOnAnimationDuration(int milliseconds) { onAnimationDuration_ = milliseconds; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void animateTo(qreal activity);
  QColor button_, activeButton_, border_, activeBorder_, text_, activeText_;
  qreal borderWidth_ = 1;
  qreal cornerRadius_ = 4;
  int onAnimationDuration_ = 150;
  qreal activity_ = 0;
};

class Label;

/// A pop-up whose bezel is a thin rounded outline with a state fill and a small angle at the right.
class FlatPopUpButton : public QComboBox {
  Q_OBJECT
 public:
  enum class Look { disabled, highlighted, on, plain };
  struct Colors {
    QColor fill;
    QColor stroke;
  };
  explicit FlatPopUpButton(QWidget* parent = nullptr);
  /// The fill and the outline of a look.
  static Colors colors(Look look);
  /// The first that holds: disabled, pressed (its list open), on, plain.
  Look look() const;
  void setOn(bool on) {
    on_ = on;
    update();
  }
  bool isOn() const { return on_; }
  /// The angle at the right edge; made once, before the first draw, in that draw's outline colour.
  Label* rightIcon() const { return rightIcon_; }
  void showPopup() override;
  void hidePopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void placeRightIcon();
  Label* rightIcon_ = nullptr;
  bool on_ = false;
  bool open_ = false;
};

/// A plain label: no frame, not selectable, centred unless told; it can show one of our glyphs.
class Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(const QString& text = {}, QWidget* parent = nullptr);
  /// Shows the glyph `name` ("angle-down"; "." and "_" spellings are tried as "-") in `color` at
  /// `size`; hides the label and answers an empty size when there is no such glyph.
  QSize setIcon(const QString& name, const QColor& color, int size);
};

/// A count, a size or a duration whose digits roll like a mechanical counter before they settle.
class NumberScrollView : public QWidget {
  Q_OBJECT
 public:
  explicit NumberScrollView(QWidget* parent = nullptr);
  QString text() const { return text_; }
  /// With `animated`, each column rolls through the ten digits, the leftmost stopping first; the
  /// completion runs when the roll ends (at once without animation or with a duration of 0).
  void setText(const QString& text, bool animated = true, std::function<void()> completion = {});
  void setFont(const QFont& font, const QColor& color);
  void setKerning(qreal numeric, qreal alpha);
  void setAnimationDuration(int milliseconds) { duration_ = milliseconds; }
  QSize sizeHint() const override;
  /// Some room for the text: given less than its size hint, the text shrinks to fit whole, never
  /// cut at its ends ("100 000" read as "00 00").
  QSize minimumSizeHint() const override;
  ~NumberScrollView() override;
  /// The glyph images come from `cache` (the process-wide one unless told).
  void setImageCache(NumberScrollLayerImageCache* cache);
  /// How many cached images this counter holds now.
  std::size_t heldImages() const { return held_.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  /// The image under `key`, from the cache or drawn by `draw` and stored; held until the look changes.
  QImage glyphImage(const QString& key, const std::function<QImage()>& draw);
  void relinquishImages();
  NumberScrollLayerImageCache* cache_;
  std::map<QString, std::shared_ptr<ImageBox>> held_;
  QString text_;
  QFont font_;
  QColor color_;
  qreal numericKerning_ = 0;
  qreal alphaKerning_ = 0;
  int duration_ = 1000;
  qreal roll_ = 1;
};

/// The waiting spinner: an arc that turns and breathes.
class TeardownSpinnerView : public QWidget {
  Q_OBJECT
 public:
  explicit TeardownSpinnerView(QWidget* parent = nullptr);
  void setSpeed(qreal speed);
  void setStrokeColor(const QColor& color) { stroke_ = color; }
  void setStrokeWidth(qreal width) { strokeWidth_ = width; }
  qreal speed() const { return speed_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QColor stroke_;
  qreal strokeWidth_ = 5;
  qreal speed_ = 1;
  qreal angle_ = 0;
  int timer_ = 0;
};

/// The main progress: the source's mark turns into the destination's as the run goes on, inside a
/// ring that fills.
class ImageMorphingView : public QWidget {
  Q_OBJECT
 public:
  explicit ImageMorphingView(QWidget* parent = nullptr);
  void setImages(const QPixmap& first, const QPixmap& second);
  void setProgress(qreal progress);
  qreal progress() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap first_, second_;
  qreal progress_ = 0;
};

/// Photos per day over a catalog's life, as a density curve with the years over it. The pointer
/// over a peak highlights it and shows its dates and count in a bubble; new data makes the peaks
/// rise to their heights.
class TimelineDensityView : public QWidget {
  Q_OBJECT
 public:
  explicit TimelineDensityView(QWidget* parent = nullptr);
  ~TimelineDensityView() override;
  void setDensityFunction(std::vector<core::CountOnDate> counts);
  const std::vector<core::CountOnDate>& densityFunction() const { return counts_; }
  const app::TimelineBins& bins() const { return bins_; }
  /// The peaks drawn at the current size, in the chart's own coordinates (y up), at their full height.
  std::vector<std::optional<app::DensityPeak>> peaks() const;
  /// The chart, the whole view: the year labels stand inside it, over the peaks.
  QRectF chartRect() const;
  /// The hover area of each drawn peak, in the view's coordinates.
  std::vector<std::pair<std::size_t, QRectF>> hoverRects() const;
  /// The bin under the pointer; -1 when none.
  int currentTrackedBin() const;
  ToolTip* toolTip() const { return tooltip_; }
  /// The year axis as drawn at the current width.
  app::YearAxis yearAxis() const;
  /// How far the peaks have risen to their heights since the data came (1 when they stand).
  qreal growth() const { return growth_; }
  static constexpr double kAxisWidth = 4;
  static constexpr int kNumberOfIntervals = 20;
  void setShowYearLabels(bool show);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void layoutAreas();
  void startGrowth();
  void trackPointer(const QPointF& position);
  std::vector<core::CountOnDate> counts_;
  app::TimelineBins bins_;
  app::YearAxis builtAxis_;
  app::TimelineHoverTracker tracker_;
  bool showYearLabels_ = false;
  ToolTip* tooltip_ = nullptr;
  QVariantAnimation* growthAnimation_ = nullptr;
  qreal growth_ = 1;
};

/// A two-colour linear gradient between two points of the unit square; by default red on the
/// left running into yellow on the right.
class GradientView : public QWidget {
  Q_OBJECT
 public:
  explicit GradientView(QWidget* parent = nullptr);
  void setColors(QColor top, QColor bottom);
  void setPoints(QPointF start, QPointF end);
  QColor topColor() const { return top_; }
  QColor bottomColor() const { return bottom_; }
  QPointF startPoint() const { return start_; }
  QPointF endPoint() const { return end_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor top_ = Qt::red;
  QColor bottom_ = Qt::yellow;
  QPointF start_{0, 0.5};
  QPointF end_{1, 0.5};
};

/// A ring whose arc grows to the progress, animated from where it last settled.
class CircularProgressBar : public QWidget {
  Q_OBJECT
 public:
  CircularProgressBar(QColor innerTrack, QColor outerTrack, qreal lineWidth, int animationMs,
                      QWidget* parent = nullptr);
  void setProgress(qreal progress);
  qreal progress() const { return progress_; }
  /// The fraction the arc shows now (it reaches `progress` when the animation ends).
  qreal shownProgress() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor inner_, outer_;
  qreal lineWidth_;
  int animationMs_;
  qreal progress_ = 0;
  qreal shown_ = 0;
};

/// A disc that fills as a wedge, clockwise unless inverted; each change steps through 25 wedges.
class MaskProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit MaskProgressBar(QColor color, QWidget* parent = nullptr);
  void setInverted(bool inverted) {
    inverted_ = inverted;
    update();
  }
  void setAnimate(bool animate) { animate_ = animate; }
  void setAnimationDuration(int milliseconds) { animationMs_ = milliseconds; }
  void setProgress(qreal progress);
  qreal progress() const { return progress_; }
  qreal shownProgress() const { return shown_; }
  static constexpr int stepsAnimation = 25;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  bool inverted_ = false;
  bool animate_ = true;
  int animationMs_ = 300;
  qreal progress_ = 0;
  qreal shown_ = 0;
};

/// A thin horizontal bar that fills from the left to its value (0 to its maximum, 1 by default).
class LinearProgressIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit LinearProgressIndicator(QWidget* parent = nullptr);
  void setValue(qreal value);
  qreal value() const { return value_; }
  void setMaximum(qreal maximum);
  qreal maximum() const { return maximum_; }
  /// The filled part, 0 to 1.
  qreal fraction() const { return maximum_ > 0 ? value_ / maximum_ : 0; }
  QSize sizeHint() const override { return {120, 6}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal value_ = 0;
  qreal maximum_ = 1;
};

/// One dot of a page indicator, cross-fading between its on and off looks.
class Step : public QWidget {
  Q_OBJECT
 public:
  explicit Step(QWidget* parent = nullptr);
  void setOn(bool on, bool animated = true);
  bool isOn() const { return on_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on_ = false;
  qreal look_ = 0;
};

/// An image view that fills its bounds keeping the image's proportions (cropping), or fits it.
class AspectFillImageView : public QWidget {
  Q_OBJECT
 public:
  explicit AspectFillImageView(QWidget* parent = nullptr);
  void setImage(const QPixmap& image);
  const QPixmap& image() const { return image_; }
  void scaleAspectFill() {
    fill_ = true;
    update();
  }
  void scaleAspectFit() {
    fill_ = false;
    update();
  }
  bool fills() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap image_;
  bool fill_ = true;
};

/// Which edges of a scrolling area fade out: the upper, the lower, or both.
enum class FadeMaskEdges { upper = 0, lower = 1, both = 2 };
/// The mask's opacity (0 transparent, 1 opaque) at locations from the top (0) to the bottom (1).
std::vector<std::pair<qreal, qreal>> fadeMaskStops(FadeMaskEdges edges, qreal fraction);

/// Lets a scrolling area's content fade towards its edges: painted over the area in the colour
/// behind it, leaving the 50-point scroller strip on the right untouched. Follows the area's size.
class FadeMask : public QWidget {
  Q_OBJECT
 public:
  FadeMask(QWidget* area, FadeMaskEdges edges, qreal fraction);
  FadeMaskEdges edges() const { return edges_; }
  qreal fraction() const { return fraction_; }
  /// The edges faded now: over a scroll area, only an edge with content beyond it fades, so the
  /// first and the last rows read as the others once scrolled to; none when nothing lies beyond.
  std::optional<FadeMaskEdges> fadedEdges() const;
  static constexpr int scrollerStrip = 50;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  FadeMaskEdges edges_;
  qreal fraction_;
  QPointer<QScrollBar> scroller_;
};

/// The image squeezed to exactly `width` × `height`.
QImage resizedImage(const QImage& image, int width, int height);
/// The image's shape in `color`; transparent pixels stay transparent.
QImage tintedImage(const QImage& image, const QColor& color);
/// The size of `text` drawn in `font`.
QSizeF textSize(const QString& text, const QFont& font);

/// A catalog kind's name as the window shows it: "Luminar4" reads "Luminar 4".
QString kindTitle(const std::string& kindName);

/// Sizes a window to `preferred` and bounds it below by `minimum`, both within the available area
/// of its screen: at a large scale factor the window and its buttons stay on the screen.
void fitToScreen(QWidget* window, QSize preferred, QSize minimum = {});

}  // namespace tremoline::ui
