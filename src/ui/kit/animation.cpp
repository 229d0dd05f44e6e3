/*
 * Runs timed changes on Qt objects and reports their start, steps and end through closures. fade
 * hands a widget's opacity effect to animateProperty, which notes the running animation in a
 * dynamic property of its target so that the next call can find and replace it; animateProgress
 * changes no property and leaves the drawing to its closures. Both tie the closures to the
 * animation's signals through wire. With skipAnimations set or no duration, neither creates an
 * animation and both return null.
 */
#include "ui/kit/animation.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>

namespace tremoline::ui {

bool skipAnimations = false;

namespace {

// Wraps the completion so that it runs once, whichever of finished and destroyed comes first.
std::shared_ptr<std::function<void(bool)>> once(std::function<void(bool)> completion) {
  // Both slots in wire share this one holder, so emptying it in one is seen by the other.
  auto holder = std::make_shared<std::function<void(bool)>>(std::move(completion));
  return holder;
}

void fire(const std::shared_ptr<std::function<void(bool)>>& holder, bool finished) {
  if (!holder || !*holder) return;
  // Emptied before the call, so a completion that deletes the animation, and so triggers
  // destroyed, finds nothing left to run.
  auto call = std::move(*holder);
  *holder = nullptr;
  call(finished);
}

void wire(QVariantAnimation* animation, AnimationCallbacks callbacks) {
  auto completion = once(std::move(callbacks.completion));
  if (callbacks.animating) {
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [animation, step = callbacks.animating](const QVariant&) {
                       // The step gets the elapsed share of the duration, not the eased value: 50
                       // of 200 ms gives 0.25.
                       if (animation->duration() > 0) step(animation->currentTime() / qreal(animation->duration()));
                     });
  }
  QObject::connect(animation, &QAbstractAnimation::finished, animation, [completion] { fire(completion, true); });
  // A deletion before the end, such as by the owner's destruction, reports false; after finished
  // the holder is already empty.
  QObject::connect(animation, &QObject::destroyed, [completion] { fire(completion, false); });
  if (callbacks.start) callbacks.start();
}

}  // namespace

QVariantAnimation* animateProperty(QObject* target, const QByteArray& property, const QVariant& to, int milliseconds,
                                   AnimationCallbacks callbacks, QEasingCurve curve) {
  const QByteArray key = "_tremolineAnimation_" + property;
  // The key contains the property's name, so different properties of one target can animate side
  // by side. Stopping midway emits no finished, so it is the delete that reports false to the old
  // completion.
  if (auto* running = target->property(key.constData()).value<QObject*>()) {
    static_cast<QAbstractAnimation*>(running)->stop();
    delete running;
  }
  if (skipAnimations || milliseconds <= 0) {
    target->setProperty(property.constData(), to);
    if (callbacks.start) callbacks.start();
    if (callbacks.completion) callbacks.completion(true);
    return nullptr;
  }
  // No start value is set, so the animation begins at the property's current value.
  auto* animation = new QPropertyAnimation(target, property, target);
  animation->setDuration(milliseconds);
  animation->setEndValue(to);
  animation->setEasingCurve(curve);
  target->setProperty(key.constData(), QVariant::fromValue<QObject*>(animation));
  QPointer<QObject> guard(target);
  // Connected before wire, so the key is already cleared when the completion runs. A key that
  // names another animation is left alone.
  QObject::connect(animation, &QAbstractAnimation::finished, animation, [guard, key, animation] {
    if (guard && guard->property(key.constData()).value<QObject*>() == animation) {
      guard->setProperty(key.constData(), QVariant());
    }
    animation->deleteLater();
  });
  wire(animation, std::move(callbacks));
  animation->start();
  return animation;
}

QVariantAnimation* animateProgress(QObject* owner, int milliseconds, AnimationCallbacks callbacks, QEasingCurve curve) {
  if (skipAnimations || milliseconds <= 0) {
    if (callbacks.start) callbacks.start();
    // Whoever draws from the progress still needs the end state.
    if (callbacks.animating) callbacks.animating(1.0);
    if (callbacks.completion) callbacks.completion(true);
    return nullptr;
  }
  auto* animation = new QVariantAnimation(owner);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(milliseconds);
  animation->setEasingCurve(curve);
  QObject::connect(animation, &QAbstractAnimation::finished, animation, &QObject::deleteLater);
  wire(animation, std::move(callbacks));
  animation->start();
  return animation;
}

qreal opacityOf(const QWidget* widget) {
  const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}

void fade(QWidget* widget, qreal opacity, int milliseconds, bool hideAtZero, std::function<void()> completion) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  if (effect == nullptr) {
    effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(1.0);
    widget->setGraphicsEffect(effect);
  }
  if (opacity > 0) widget->show();
  QPointer<QWidget> guard(widget);
  animateProperty(effect, "opacity", opacity, milliseconds, {{}, {}, [guard, opacity, hideAtZero, completion](bool) {
                                                               if (guard && hideAtZero && opacity <= 0) guard->hide();
                                                               if (completion) completion();
                                                             }});
}

}  // namespace tremoline::ui
