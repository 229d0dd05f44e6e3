#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QObject>
#include <QVariant>
#include <functional>

class QWidget;
class QVariantAnimation;

namespace tremoline::ui {

/// Set under test: every animation jumps to its end state at once and still reports its end.
extern bool skipAnimations;

/// The closures of one animation: at its start, on each step with the progress (0 to 1), and at
/// its stop with whether it ran to its end. Each stop closure runs exactly once.
struct AnimationCallbacks {
  std::function<void()> start;
  std::function<void(qreal)> animating;
  std::function<void(bool finished)> completion;
};

/// Animates a property of `target` to `to` over `milliseconds` with `curve`, replacing an animation
/// of the same property that still runs (it stops unfinished). With `skipAnimations`, or a duration
/// of 0, the property takes its end value at once and the completion runs with true.
QVariantAnimation* animateProperty(QObject* target, const QByteArray& property, const QVariant& to, int milliseconds,
                                   AnimationCallbacks callbacks = {}, QEasingCurve curve = QEasingCurve::InOutQuad);

/// Runs a free progress from 0 to 1 (for what is drawn by hand).
QVariantAnimation* animateProgress(QObject* owner, int milliseconds, AnimationCallbacks callbacks,
                                   QEasingCurve curve = QEasingCurve::InOutQuad);

/// A widget's opacity through a QGraphicsOpacityEffect; hides it at 0 when `hideAtZero`.
void fade(QWidget* widget, qreal opacity, int milliseconds, bool hideAtZero = false,
          std::function<void()> completion = {});
/// The opacity `fade` gave the widget (1 without an effect).
qreal opacityOf(const QWidget* widget);

}  // namespace tremoline::ui
