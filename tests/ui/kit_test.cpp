// The user-interface kit: named colours, our marks, the animation helper and the kit's widgets.

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <map>
#include <set>

#include "support/ui_test_support.h"
#include "ui/conversion/catalog_info_view.h"
#include "ui/conversion/conversion_resize_views.h"
#include "ui/kit/animation.h"
#include "ui/kit/controls.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/image_cache.h"
#include "ui/kit/palette.h"
#include "ui/kit/widgets.h"
#include "ui/main_window.h"

using namespace tremoline;
using namespace tremoline::ui;

// Checks the widgets and helpers of the kit one behaviour at a time, partly through their getters
// and partly by reading pixels from a grabbed image. The slots share one piece of state, the
// global skipAnimations: they count on it being true, so that animations end inside the call that
// starts them, and a slot that needs a running animation sets it to false and back to true at its
// end. Tests that depend on painting show their widget and wait for it to be exposed before they
// look at the result. Glyph caches and models are built locally, so counts in one test do not
// depend on another.
class KitTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The tab area announces a new width, else a new height, once per drawing; the result table
  // announces any new size with both, vertical first; a drawing at the same size announces nothing.
  void theResizedAreasAnnounceTheirNewSize() {
    QStringList heard;
    // Each notification is noted as the object's name and the last dotted part of the
    // notification's name, so one ending in ".refreshVertical" from the tabs reads "tabs
    // refreshVertical".
    const auto connection = QObject::connect(
        &NotificationCenter::defaultCenter(), &NotificationCenter::posted,
        [&](const QString& name, QObject* object) { heard << object->objectName() + " " + name.section('.', -1); });
    QWidget board;
    board.resize(400, 300);
    auto* tabs = new ConversionTabView(&board);
    tabs->setObjectName("tabs");
    tabs->setGeometry(0, 0, 400, 40);
    auto* result = new ConversionResultScrollView(2, 2, &board);
    result->setObjectName("result");
    result->setGeometry(0, 50, 400, 200);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    TREMOLINE_CHECK_LAYOUT(&board);
    // The first drawing gives three: one from the tabs, whose width is new and hides the new
    // height, and two from the result table.
    QTRY_COMPARE(heard.size(), 3);
    QCOMPARE(heard, (QStringList{"tabs refreshHorizontal", "result refreshVertical", "result refreshHorizontal"}));
    QCOMPARE(tabs->savedSized(), QSizeF(400, 40));

    heard.clear();
    // The width stays 400, so the height is what gets announced.
    tabs->resize(400, 60);
    tabs->repaint();
    QCOMPARE(heard, QStringList{"tabs refreshVertical"});
    heard.clear();
    // Width and height both change here, from 400 by 60 to 500 by 80, yet the width alone is
    // announced.
    tabs->resize(500, 80);
    tabs->repaint();
    QCOMPARE(heard, QStringList{"tabs refreshHorizontal"});
    heard.clear();
    // Neither size has changed since the last drawing, so two more drawings must stay silent.
    tabs->repaint();
    result->repaint();
    QCOMPARE(heard, QStringList{});
    // Unlike the tabs, the table announces both directions although its width is still 400.
    result->resize(400, 120);
    result->repaint();
    QCOMPARE(heard, (QStringList{"result refreshVertical", "result refreshHorizontal"}));
    // The notification centre outlives this test while the lambda writes to the local list, so the
    // connection must end here.
    QObject::disconnect(connection);
  }

  void theNamedColoursTheScreensUseExist() {
    for (const char* name : {"GenericBlue", "GenericBlueShaded", "LineColor", "Transparent", "ConversionIconTint",
                             "TimeLineTooltipStroke", "TimeLineTooltipBackground"}) {
      QVERIFY2(hasNamedColor(name), name);
    }
    QCOMPARE(namedColor("Transparent").alpha(), 0);
    // An unknown name does not fail: it yields magenta, and hasNamedColor is the way to tell it
    // from a real colour.
    QVERIFY(!hasNamedColor("NoSuchColour"));
    QCOMPARE(namedColor("NoSuchColour"), QColor(Qt::magenta));
    // Fusion, under the style sheet that gives check boxes an outline the dark window keeps.
    QVERIFY(qApp->styleSheet().contains("QCheckBox::indicator"));
    QCOMPARE(qApp->palette().color(QPalette::Window), backgroundColor());
    // A second call changes nothing.
    applyLook(*qApp);
    QCOMPARE(qApp->palette().color(QPalette::Window), backgroundColor());
  }

  void everyKindStatusAndActionHasItsOwnMark() {
    using T = kit::CatalogType;
    for (const auto* kind : {&T::lightroom(), &T::newApplePhotos(), &T::photosLegacy(), &T::captureOne(),
                             &T::captureOneSession(), &T::luminar4(), &T::luminarAI(), &T::aperture(), &T::fileSystem(),
                             &T::googlePhotos(), &T::iViewMedia(), &T::mediaPro()}) {
      const auto name = kindIconName(*kind);
      QVERIFY2(name.has_value(), kind->name().c_str());
      QVERIFY2(!iconPixmap(*name, 32).isNull(), qPrintable(*name));
    }
    // An unknown kind has no mark of its own. Callers that must show something use the second
    // function, which falls back to the generic catalog mark.
    QVERIFY(!kindIconName(T::unknown()).has_value());
    QCOMPARE(kindIconNameOrGeneric(T::unknown()), QString("kind-catalog"));
    for (const char* name : {"status-ok", "status-warning", "status-error", "action-back", "action-open",
                             "action-reveal", "action-log", "angle-down", "app-tremoline"}) {
      const QImage image = iconPixmap(name, 48).toImage();
      QVERIFY2(!image.isNull(), name);
      // Drawn, not empty: some pixels are not transparent.
      int drawn = 0;
      // Each comparison adds 0 or 1, so the sum is the number of pixels with any opacity at all,
      // faint edges included.
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0;
      QVERIFY2(drawn > 40, name);
    }
    QVERIFY(iconPixmap("no-such-mark", 32).isNull());
  }

  void theFontsFallBackInOrder() {
    // value() gives an empty string when the list is too short, so a missing fallback fails the
    // comparison instead of reading past the end.
    const QFont thin = uiFont(FontRole::thin, 18);
    QCOMPARE(thin.families().value(0), QString("Inter"));
    QCOMPARE(thin.families().value(1), QString("DejaVu Sans"));
    QCOMPARE(thin.weight(), QFont::Thin);
  }

  void skippedAnimationsEndAtOnceAndReportTheirEndOnce() {
    QLabel label;
    int ends = 0;
    bool finished = false;
    // With animations skipped the 500 ms do not count: the width is 120 and the callback has run
    // by the time the call returns, which is why nothing is waited for.
    animateProperty(&label, "minimumWidth", 120, 500, {{}, {}, [&](bool f) {
                                                         ++ends;
                                                         finished = f;
                                                       }});
    QCOMPARE(label.minimumWidth(), 120);
    QCOMPARE(ends, 1);
    QVERIFY(finished);
    // The last argument asks for the label to be hidden when the fade ends, so both the opacity
    // and the hidden state are checked.
    fade(&label, 0.0, 300, true);
    QCOMPARE(opacityOf(&label), 0.0);
    QVERIFY(label.isHidden());
  }

  void aReplacedAnimationEndsUnfinishedAndTheNewOneRuns() {
    // Replacement can be seen only while the first animation is still running, so skipping is off
    // until the end of this test.
    skipAnimations = false;
    QLabel label;
    std::vector<bool> ends;
    animateProperty(&label, "minimumWidth", 300, 2000, {{}, {}, [&](bool f) { ends.push_back(f); }});
    // Same object and same property, so this call takes over from the first animation long before
    // its 2000 ms are up. The first callback gets false, then this one gets true after its own 30
    // ms, and the width ends at 10, not 300.
    animateProperty(&label, "minimumWidth", 10, 30, {{}, {}, [&](bool f) { ends.push_back(f); }});
    QTRY_COMPARE(ends.size(), size_t(2));
    QCOMPARE(ends[0], false);
    QCOMPARE(ends[1], true);
    QCOMPARE(label.minimumWidth(), 10);
    skipAnimations = true;
  }

  void aNumberScrollViewRollsAndEndsOnItsText() {
    skipAnimations = false;
    NumberScrollView view;
    view.setAnimationDuration(60);
    bool done = false;
    // text() gives the new text at once, while the digits are still rolling; the callback marks
    // the end of the roll.
    view.setText("1 234", true, [&] { done = true; });
    QCOMPARE(view.text(), QString("1 234"));
    QTRY_VERIFY(done);
    bool immediate = false;
    // A duration of zero ends the change inside setText, even though a roll was asked for and
    // animations are not skipped.
    view.setAnimationDuration(0);
    view.setText("7", true, [&] { immediate = true; });
    QVERIFY(immediate);
    skipAnimations = true;
  }

  // The glyph cache: one entry per key, absent and clear backgrounds apart, entries kept while held.
  void theGlyphCacheKeepsWhatIsHeldAndDropsTheRest() {
    DefaultImageCache cache;
    const QFont font = uiFont(FontRole::thin, 20);
    const QColor blue = namedColor("GenericBlue");
    // The two images share their pixels until the first fill detaches one of them, so they end up
    // red and green and can be told apart.
    QImage first(4, 4, QImage::Format_ARGB32_Premultiplied), second = first;
    first.fill(Qt::red);
    second.fill(Qt::green);
    QVERIFY(!cache.cachedImage("digits", font, blue, std::nullopt, std::nullopt));
    auto firstBox = cache.cacheImage(first, "digits", font, blue, std::nullopt, std::nullopt);
    // The same key again replaces the entry: the size stays 1 and a lookup gives the second box,
    // while the first box keeps its red image for whoever still holds it.
    auto secondBox = cache.cacheImage(second, "digits", font, blue, std::nullopt, std::nullopt);
    QCOMPARE(cache.size(), 1u);
    QCOMPARE(cache.cachedImage("digits", font, blue, std::nullopt, std::nullopt), secondBox);
    QCOMPARE(firstBox->value(), first);
    // Every part of the key counts. A transparent background is not the same as none, and another
    // colour or a font one size larger misses as well.
    QVERIFY(!cache.cachedImage("digits", font, blue, QColor(Qt::transparent), std::nullopt));
    QVERIFY(!cache.cachedImage("digits", font, QColor(Qt::white), std::nullopt, std::nullopt));
    QVERIFY(!cache.cachedImage("digits", uiFont(FontRole::thin, 21), blue, std::nullopt, std::nullopt));
    // Stored: held once; acquired twice and relinquished once it stays.
    cache.evict();
    QCOMPARE(cache.size(), 1u);
    // The count goes from 1 for the stored entry to 2 here, then to 1 and 0 with the two calls
    // below. Only at 0 may evict() drop the entry; with one relinquish() fewer it would stay, as
    // it did above.
    QCOMPARE(secondBox->acquire(), second);
    secondBox->relinquish();
    secondBox->relinquish();
    cache.evict();
    QCOMPARE(cache.size(), 0u);
    // A dropped box still lends its image to whoever keeps it.
    QCOMPARE(secondBox->value(), second);
  }

  // Counters of one look share their glyph images and let go of them when the look changes.
  void countersShareTheirGlyphImages() {
    // Declared before the board, so it is destroyed after the counters, which keep a pointer to
    // it.
    DefaultImageCache cache;
    QWidget board;
    const QFont font = uiFont(FontRole::thin, 30);
    std::vector<NumberScrollView*> counters;
    for (int i = 0; i < 2; ++i) {
      auto* counter = new NumberScrollView(&board);
      // A cache of their own makes the numbers below count these two counters and nothing else.
      counter->setImageCache(&cache);
      counter->setFont(font, namedColor("GenericBlue"));
      counter->setText("1 024 MB", false);
      counter->setGeometry(0, 50 * i, 200, 50);
      counters.push_back(counter);
    }
    board.resize(200, 100);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    TREMOLINE_CHECK_LAYOUT(&board);
    // Grabbing paints both counters, and the glyph images are in use from then on.
    QImage drawn = board.grab().toImage();
    // One strip and the two letters, each held by both.
    QCOMPARE(cache.size(), 3u);
    QCOMPARE(counters[0]->heldImages(), 3u);
    const auto strip =
        cache.cachedImage("NumberScrollView.digits", font, namedColor("GenericBlue"), std::nullopt, std::nullopt);
    QVERIFY(strip);
    QCOMPARE(strip->acquireCount(), 2);
    // Both rows drew the same text the same way, and something of it.
    QCOMPARE(drawn.copy(0, 0, 200, 50), drawn.copy(0, 50, 200, 50));
    // Guards against two rows that are equal because both are blank: the corner pixel stands for
    // the background, and more than 100 pixels must differ from it.
    int inked = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 200; ++x) inked += drawn.pixelColor(x, y) != drawn.pixelColor(0, 0);
    QVERIFY(inked > 100);
    // A new look lets go of the old images at once, not at the next painting. The strip's count
    // drops from 2 to 1, and the cache still has 3 entries because the other counter holds them.
    counters[0]->setFont(font, QColor(Qt::white));
    QCOMPARE(counters[0]->heldImages(), 0u);
    QCOMPARE(strip->acquireCount(), 1);
    QCOMPARE(cache.size(), 3u);
    // Deleting a counter gives up its hold too. The count reaches 0 and the entry leaves the cache
    // without a call to evict(); the local box keeps the strip readable for the check.
    delete counters[1];
    QCOMPARE(strip->acquireCount(), 0);
    // The old look is gone; the white one is drawn when the counter paints again.
    QVERIFY(!cache.cachedImage("NumberScrollView.digits", font, namedColor("GenericBlue"), std::nullopt, std::nullopt));
    // Nothing is stored for the white look until this painting asks for its glyphs.
    counters[0]->grab();
    QVERIFY(cache.cachedImage("NumberScrollView.digits", font, QColor(Qt::white), std::nullopt, std::nullopt));
    delete counters[0];
  }

  void digitsTakeOneWidthAndStandInTheMiddleOfIt() {
    // Qt 6.4 cannot ask the font for its tabular figures: every digit is drawn in a cell as wide as
    // the widest, so counts of as many digits take as much room and a rolling count keeps its width.
    const QFont font = uiFont(FontRole::thin, 40);
    QWidget board;
    std::map<QString, NumberScrollView*> counters;
    int row = 0;
    // The values form two pairs of equal length, one narrow and one wide: four digits each, then
    // three digits with a space in the same place.
    for (const char* value : {"1111", "8888", "4 07", "1 11"}) {
      auto* counter = new NumberScrollView(&board);
      counter->setFont(font, Qt::white);
      counter->setText(value, false);
      counter->setGeometry(0, 60 * row++, 240, 60);
      counters[value] = counter;
    }
    QCOMPARE(counters["1111"]->sizeHint(), counters["8888"]->sizeHint());
    QCOMPARE(counters["4 07"]->sizeHint(), counters["1 11"]->sizeHint());
    board.resize(240, 240);
    board.setAutoFillBackground(true);
    // White digits on black make the grey value of a pixel usable directly as its amount of ink.
    QPalette black = board.palette();
    black.setColor(QPalette::Window, Qt::black);
    board.setPalette(black);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    TREMOLINE_CHECK_LAYOUT(&board);
    const QImage drawn = board.grab().toImage();
    // The ink of the ones lies in the middle of the counter, not against the left of each cell (a
    // one of Inter is a third narrower than its widest digit).
    const auto inkCentre = [&](int top) {
      // The mean of x, weighted by ink: two equally bright pixels at 119 and 121 give 120. A blank
      // row gives -1, which is 121 away from the middle and so fails the check instead of dividing
      // by zero.
      double sum = 0, weight = 0;
      for (int y = top; y < top + 60; ++y)
        for (int x = 0; x < 240; ++x) {
          const int ink = qGray(drawn.pixel(x, y));
          sum += ink * x;
          weight += ink;
        }
      return weight > 0 ? sum / weight : -1;
    };
    // The tolerance is 6 percent of a digit's width. A one that is a third narrower and set at the
    // left of its cell would move the ink by half of that third, about 17 percent, and be caught.
    const double digit = QFontMetricsF(font).horizontalAdvance('8');
    QVERIFY2(std::abs(inkCentre(0) - 120) < digit * 0.06, qPrintable(QString::number(inkCentre(0))));
    QVERIFY2(std::abs(inkCentre(60) - 120) < digit * 0.06, qPrintable(QString::number(inkCentre(60))));
  }

  void aLinearBarFillsToItsValueWithinItsMaximum() {
    LinearProgressIndicator bar;
    bar.resize(200, 6);
    QCOMPARE(bar.maximum(), 1.0);
    // Values are clamped when set, to the maximum above and to 0 below, so value() never gives
    // back the 1.5 or the -1.
    bar.setValue(1.5);
    QCOMPARE(bar.value(), 1.0);
    bar.setValue(-1);
    QCOMPARE(bar.value(), 0.0);
    // A quarter of 200 pixels fills the bar up to x = 50: the samples at 20 and 45 lie inside,
    // those at 60 and 180 outside. They are read at y = 3, halfway down the 6 pixels.
    bar.setValue(0.25);
    const QImage image = bar.grab().toImage();
    const QColor blue = namedColor("GenericBlue");
    const auto isBlue = [&](int x) { return QColor(image.pixel(x, 3)) == blue; };
    QVERIFY(isBlue(20));
    QVERIFY(isBlue(45));
    QVERIFY(!isBlue(60));
    QVERIFY(!isBlue(180));
    // The value stays 0.25 and is measured against the new maximum: 0.25 / 0.5 = 0.5.
    bar.setMaximum(0.5);
    QCOMPARE(bar.fraction(), 0.5);
  }

  void aGradientRunsFromRedOnTheLeftToYellowOnTheRight() {
    GradientView gradient;
    gradient.resize(200, 20);
    // The points are fractions of the view's size, so both ends lie at half its height and the
    // colours run straight across.
    QCOMPARE(gradient.startPoint(), QPointF(0, 0.5));
    QCOMPARE(gradient.endPoint(), QPointF(1, 0.5));
    const QImage image = gradient.grab().toImage();
    // Red and yellow share a full red channel, so green is what tells the two ends apart. The
    // samples lie one pixel inside each edge.
    QVERIFY(qRed(image.pixel(1, 10)) > 240 && qGreen(image.pixel(1, 10)) < 20);
    QVERIFY(qRed(image.pixel(198, 10)) > 240 && qGreen(image.pixel(198, 10)) > 230);
    QCOMPARE(NumberScrollView().text(), QString());
  }

  void progressViewsSettleOnTheirProgress() {
    skipAnimations = false;
    CircularProgressBar ring(namedColor("GenericBlue"), namedColor("LineColor"), 6, 40);
    // progress() is the target and changes at once; shownProgress() is what is drawn and gets
    // there through the animation, so it has to be waited for.
    ring.setProgress(0.6);
    QCOMPARE(ring.progress(), 0.6);
    QTRY_COMPARE(ring.shownProgress(), 0.6);
    // A target above 1 settles on a full ring.
    ring.setProgress(1.7);
    QTRY_COMPARE(ring.shownProgress(), 1.0);
    MaskProgressBar wedge(namedColor("GenericBlue"));
    wedge.setAnimationDuration(40);
    wedge.setProgress(0.25);
    QTRY_COMPARE(wedge.shownProgress(), 0.25);
    // Without animation the shown value must be right as soon as the setter returns, so this
    // comparison does not wait.
    wedge.setAnimate(false);
    wedge.setProgress(0.5);
    QCOMPARE(wedge.shownProgress(), 0.5);
    Step step;
    step.setOn(true, false);
    QVERIFY(step.isOn());
    skipAnimations = true;
  }

  void imageUtilitiesKeepShapesAndSizes() {
    QImage wide(400, 200, QImage::Format_ARGB32);
    wide.fill(Qt::black);
    // The result has exactly the size asked for, although the source is twice as wide as high;
    // fitting it in would have given 100 by 50.
    QCOMPARE(resizedImage(wide, 100, 100).size(), QSize(100, 100));
    QImage mark(8, 8, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    mark.setPixelColor(3, 3, Qt::black);
    // Tinting replaces the colour and keeps the opacity: the one black pixel turns white and the
    // clear ones stay clear.
    const QImage white = tintedImage(mark, Qt::white);
    QCOMPARE(white.pixelColor(3, 3), QColor(Qt::white));
    QCOMPARE(white.pixelColor(0, 0).alpha(), 0);
    QVERIFY(textSize("Convert", uiFont(FontRole::regular, 12)).width() > 20);
    AspectFillImageView view;
    QVERIFY(view.fills());
    view.scaleAspectFit();
    QVERIFY(!view.fills());
  }

  void fadeMasksFadeTheirEdgesAndSpareTheScroller() {
    using Stops = std::vector<std::pair<qreal, qreal>>;
    // Each stop is a position and an opacity. A fade of 0.1 at both edges is opaque from 0.1 to 1
    // - 0.1 = 0.9.
    QCOMPARE(fadeMaskStops(FadeMaskEdges::both, 0.1), (Stops{{0, 0}, {0.1, 1}, {0.9, 1}, {1, 0}}));
    // With the lower edge alone the mask starts opaque and begins to fade at 1 - 0.15 = 0.85.
    QCOMPARE(fadeMaskStops(FadeMaskEdges::lower, 0.15), (Stops{{0, 1}, {0.85, 1}, {1, 0}}));
    // A fade of 0.8 is cut to half the height, so the opaque stop stands at 0.5.
    QCOMPARE(fadeMaskStops(FadeMaskEdges::upper, 0.8), (Stops{{0, 0}, {0.5, 1}, {1, 1}}));
    QWidget area;
    area.resize(400, 300);
    auto* mask = new FadeMask(&area, FadeMaskEdges::both, 0.1);
    // The mask leaves 50 pixels free on the right: 400 - 50 = 350 here and 500 - 50 = 450 after
    // the resize.
    QCOMPARE(mask->geometry(), QRect(0, 0, 350, 300));
    // Qt holds back the resize event of a hidden widget, so the area is shown first and the mask
    // can follow the new size at once.
    area.show();
    area.resize(500, 200);
    QCOMPARE(mask->geometry(), QRect(0, 0, 450, 200));
  }

  void theCatalogInformationRowShowsFourPlaceholders() {
    CatalogInfoView view;
    for (const char* title : {"versions", "masters", "photos", "videos"}) {
      // value() gives null for a title it does not have, as "faces" shows below, so it is checked
      // before its text is read.
      QVERIFY2(view.value(title), title);
      QCOMPARE(view.value(title)->text(), QString("100"));
    }
    // Separators stand between the values, so four values have three.
    QCOMPARE(int(view.findChildren<QWidget*>("catalogInfoSeparator").size()), 3);
    QVERIFY(!view.value("faces"));
  }

  void aLabelShowsOurGlyphsUnderTheirSpellings() {
    Label label;
    QVERIFY(!label.setIcon("angle.down", Qt::white, 10).isEmpty());
    QVERIFY(label.isVisibleTo(nullptr) || !label.isHidden());
    // An unknown spelling gives an empty result and hides the label, so no empty space is left
    // where the glyph would stand.
    QVERIFY(label.setIcon("no.such.glyph", Qt::white, 10).isEmpty());
    QVERIFY(label.isHidden());
  }

  void theMainWindowHostsScreensAndAsksItsGuardsOnClose() {
    MainWindow window;
    auto* first = new QLabel("first");
    auto* second = new QLabel("second");
    // The first screen registered becomes the current one; registering the second does not change
    // that.
    window.registerScreen("first", first);
    window.registerScreen("second", second);
    QCOMPARE(window.currentScreenName(), QString("first"));
    window.showScreen("second");
    QCOMPARE(window.currentScreenName(), QString("second"));
    // Registration names the widget after its screen, "first" becoming "firstScreen", which lets
    // other code find it with findChild.
    QCOMPARE(first->objectName(), QString("firstScreen"));
    int asked = 0;
    bool allow = false;
    // A guard that returns false refuses the close: close() then gives false and the window stays
    // visible. The guard is asked again at each attempt, so changing the flag is enough to let the
    // second one through.
    window.addCloseGuard([&] {
      ++asked;
      return allow;
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TREMOLINE_CHECK_LAYOUT(&window);
    QVERIFY(!window.close());
    QCOMPARE(asked, 1);
    QVERIFY(window.isVisible());
    allow = true;
    QVERIFY(window.close());
    QCOMPARE(asked, 2);
  }

  void aSecondReloadRebuildsTheAccordionInsteadOfStackingIt() {
    ButtonBarAccordion bar;
    // The model has four top-level items with ids 1 to 4. Item 2 holds ids 20 to 22 and item 3
    // holds 30 and 31, and these ids are what button() and toggleCollapse() take.
    bar.dataSource = [] {
      std::vector<AccordionItem> model;
      model.push_back({"action-convert", {}, {}, AccordionItem::Kind::content, 1, {}, {}});
      AccordionItem open{"action-open", {}, {}, AccordionItem::Kind::main, 2, {}, {}};
      for (int i = 0; i < 3; ++i)
        open.content.push_back({{}, {}, QString("Open %1").arg(i), AccordionItem::Kind::content, 20 + i, {}, {}});
      model.push_back(open);
      AccordionItem reveal{"action-reveal", {}, {}, AccordionItem::Kind::main, 3, {}, {}};
      for (int i = 0; i < 2; ++i)
        reveal.content.push_back({{}, {}, QString("Reveal %1").arg(i), AccordionItem::Kind::content, 30 + i, {}, {}});
      model.push_back(reveal);
      model.push_back({"action-log", {}, {}, AccordionItem::Kind::content, 4, {}, {}});
      return model;
    };
    bar.reloadAccordion();
    // Collapsed content has its buttons from the start: 4 + 3 + 2 = 9, with three lines between
    // the four top-level items.
    const int buttons = int(bar.findChildren<QPushButton*>().size());
    const int lines = int(bar.findChildren<QWidget*>("accordionSeparator").size());
    QCOMPARE(buttons, 9);
    QCOMPARE(lines, 3);
    // No event loop runs between the reload and the count, so old buttons merely marked for later
    // deletion would still be found and make the number too high.
    bar.reloadAccordion();
    QCOMPARE(int(bar.findChildren<QPushButton*>().size()), buttons);
    QCOMPARE(int(bar.findChildren<QWidget*>("accordionSeparator").size()), lines);
    QCOMPARE(bar.preferredWidth(), 140.0);
    QVERIFY(bar.button(-1) == nullptr);
    std::vector<ButtonBarAccordion::CollapseStatus> heard;
    connect(&bar, &ButtonBarAccordion::collapseStatusChanged, this, [&](auto s) { heard.push_back(s); });
    bar.toggleCollapse(2);
    QVERIFY(!bar.isCollapsed(2));
    QVERIFY(!bar.button(21)->isHidden());
    bar.toggleCollapse(3);  // opens 3, closes 2
    QVERIFY(bar.isCollapsed(2));
    QVERIFY(bar.button(21)->isHidden());
    // A closed item is dimmed to half while another is open.
    QCOMPARE(opacityOf(bar.button(2)), 0.5);
    bar.toggleCollapse(1);  // an icon item opens nothing
    // Three toggles gave four announcements, so a listener must not expect exactly one per call.
    QCOMPARE(heard.size(), size_t(4));
    // With nothing open the last status is allClosed, and the dimmed item is back at full opacity.
    bar.collapseAll(true);
    QCOMPARE(heard.back(), ButtonBarAccordion::CollapseStatus::allClosed);
    QCOMPARE(opacityOf(bar.button(2)), 1.0);
  }

  void keyboardNavigationTurnedOnTwiceStepsOncePerKey() {
    QWidget window;
    auto* selector = new ComponentSelectorController(&window);
    selector->resize(600, 180);
    for (int i = 0; i < 4; ++i) {
      selector->addComponent(
          {QString("volume-%1").arg(i), iconPixmap("kind-folders", 56), QString("Disk %1").arg(i), "2 catalogs", {}});
    }
    // An id that is already there updates its component: the count stays 4 and the label is the
    // new one.
    selector->addComponent({"volume-1", {}, "Disk one again", {}, {}});
    QCOMPARE(selector->count(), 4);
    QCOMPARE(selector->component("volume-1")->contentData().mainLabel, QString("Disk one again"));
    selector->setNavigateUsingKeyboards(true);
    // Turned on a second time on purpose. If the keys were handled twice, one press of Right would
    // go from 0 to 2 instead of 1.
    selector->setNavigateUsingKeyboards(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TREMOLINE_CHECK_LAYOUT(&window);
    selector->setFocus();
    selector->selectComponent(0);
    QTest::keyClick(selector, Qt::Key_Right);
    QCOMPARE(selector->selectedIndex(), std::optional<int>(1));
    QTest::keyClick(selector, Qt::Key_Left);
    QCOMPARE(selector->selectedIndex(), std::optional<int>(0));
    // A hook that returns false vetoes the change, so the key leaves the selection at 0.
    selector->selectionShouldChange = [](ComponentSelectorItemView*) { return false; };
    QTest::keyClick(selector, Qt::Key_Right);
    QCOMPARE(selector->selectedIndex(), std::optional<int>(0));
    selector->setNavigateUsingKeyboards(false);
    // The veto is lifted before the last key, so nothing but the keyboard switch can be what keeps
    // the selection at 0.
    selector->selectionShouldChange = nullptr;
    QTest::keyClick(selector, Qt::Key_Right);
    QCOMPARE(selector->selectedIndex(), std::optional<int>(0));
    // Removing the selected component clears the selection; it does not pass to the one that moves
    // into its place.
    selector->removeComponent(0);
    QVERIFY(!selector->selectedIndex());
  }

  void aTooltipSetUpTwiceKeepsOneTextAndAHiddenRequestNeverShows() {
    skipAnimations = false;
    QWidget host;
    host.resize(300, 200);
    auto* tip = new ToolTip(&host);
    tip->setupToolTip({10, 10}, {200, 30});
    // The second setup must reuse the first text label, not add another one over it.
    tip->setupToolTip({20, 20}, {200, 30});
    QCOMPARE(int(tip->findChildren<QLabel*>("toolTipText").size()), 1);
    host.show();
    tip->showToolTip("Convert", "into a folder tree", {5, 5}, 40);
    tip->showToolTip("Convert", "into Lightroom", {5, 5}, 40);
    // Both requests still wait for their 40 ms here. The 120 ms that follow are long enough for
    // either to appear if hiding had not cancelled it.
    tip->hideToolTip();
    QTest::qWait(120);
    QVERIFY(tip->isHidden());
    tip->showToolTip("Open", "", {5, 5}, 10);
    QTRY_VERIFY(tip->isVisible());
    QVERIFY(tip->text().contains("Open"));
    // The line break is there even though the second text is empty.
    QVERIFY(tip->text().contains("<br>"));
    skipAnimations = true;
  }

  // The chart draws the peaks of its bins: one under each non-empty interval, none over an empty one.
  void theTimelineDrawsOnePeakPerNonEmptyInterval() {
    TimelineDensityView view;
    // Without year labels the chart has the whole view, hence the plain 500 by 120 rectangle
    // below.
    view.setShowYearLabels(false);
    view.resize(500, 120);
    const core::Date start(std::chrono::seconds(1500000000));
    const auto day = std::chrono::hours(24);
    // 100 days; the first, a middle and the last intervals hold photos, one of them only one.
    std::vector<core::CountOnDate> counts{{start, 400}, {start + 50 * day, 1}, {start + 99 * day, 30}};
    view.setDensityFunction(counts);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TREMOLINE_CHECK_LAYOUT(&view);
    const auto& bins = view.bins();
    QCOMPARE(bins.bins, app::timelineBins(counts, TimelineDensityView::kNumberOfIntervals).bins);
    const auto peaks = view.peaks();
    QCOMPARE(peaks.size(), bins.bins.size());
    const QRectF chart = view.chartRect();
    QCOMPARE(chart, QRectF(0, 0, 500, 120));
    // The same calculation done directly with the chart's size, to compare with what the view made
    // of it.
    const auto expected = app::densityPeaks(bins.bins, bins.maxCount, 500, 120, TimelineDensityView::kAxisWidth);
    const QImage image = view.grab().toImage();
    const QColor background = image.pixelColor(2, 2);
    const double axisY = TimelineDensityView::kAxisWidth + 5;
    // Two margins of 5 pixels leave 490 for the bins. With 20 bins, say, a step would be 490 /
    // 21.2, about 23.1, and the first apex would lie at 5 + 23.1 * 1.1, about 30.4.
    const double step = (500 - 10) / (double(bins.bins.size()) + 1.2);
    int drawn = 0;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      QCOMPARE(peaks[i].has_value(), bins.bins[i] > 0);
      const double apexX = 5 + step * (double(i) + 1.1);
      if (!peaks[i]) {
        // Image rows count from the top, so heights are subtracted from 120. This point is 12
        // pixels above the axis, where even a low peak would show.
        QCOMPARE(image.pixelColor(int(apexX), int(120 - axisY - 12)), background);
        continue;
      }
      ++drawn;
      QCOMPARE(peaks[i]->left, expected[i]->left);
      QCOMPARE(peaks[i]->height, expected[i]->height);
      // Halfway up and under the apex the sample is well inside the peak, away from its softened
      // edges.
      const QColor inside = image.pixelColor(int(apexX), int(120 - axisY - peaks[i]->height / 2));
      QVERIFY2(inside.blue() > 150 && inside.red() < 60, qPrintable(inside.name()));
    }
    QCOMPARE(drawn, 3);
    // The highest interval fills the plot; a one-photo interval stays low.
    QCOMPARE(peaks.front()->height, 120 - 10 - TimelineDensityView::kAxisWidth);
    // Index 10 is the interval of the single photo on day 50, which must stay lower than the 30
    // photos of the last day.
    QVERIFY(peaks[10]->height < peaks.back()->height);
  }

  // The pointer over a peak highlights it and shows its dates and count; the next peak takes over
  // where the two areas overlap; the years stand over the chart.
  void theTimelineFollowsThePointerAndShowsTheYears() {
    TimelineDensityView view;
    view.setShowYearLabels(true);
    view.resize(900, 110);
    const core::Date start(std::chrono::seconds(1555200000));  // 2019-04-14
    const auto day = std::chrono::hours(24);
    std::vector<core::CountOnDate> counts;
    // Thirty dates, 40 days apart, with uneven counts: day 40 has 1 + 280 % 90 = 11 photos.
    for (int d = 0; d < 1200; d += 40) counts.push_back({start + d * day, 1 + (d * 7) % 90});
    // Day 600 is already in the list, and later days stand before this entry, so the view gets
    // data that is neither sorted nor free of repeated dates.
    counts.push_back({start + 600 * day, 1});
    view.setDensityFunction(counts);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TREMOLINE_CHECK_LAYOUT(&view);
    QCOMPARE(view.growth(), 1.0);
    // Separators at 2020, 2021 and 2022, labelled but the last.
    const auto axis = view.yearAxis();
    // The last date is 1160 days after the first, in June 2022, so three turns of the year fall
    // inside the range.
    QCOMPARE(int(axis.separators.size()), 3);
    QCOMPARE(axis.separators.front().year, 2020);
    QVERIFY(axis.labelShown(0));
    QVERIFY(!axis.labelShown(2));
    const auto rects = view.hoverRects();
    // Entries 3 and 4 are used below, so the list must be long enough before it is indexed.
    QVERIFY(rects.size() >= 10);
    // The event goes straight to the view, so the result does not depend on where the real pointer
    // is.
    const auto move = [&](QPointF at) {
      QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&view, &event);
    };
    // Each entry pairs a bin's index with its area. The index, not the position 3 in this list, is
    // what the view's bins and peaks are read with.
    const auto& [bin, rect] = rects[3];
    move(QPointF(rect.center().x(), view.height() - 20));
    QCOMPARE(view.currentTrackedBin(), int(bin));
    // The tooltip may come a little after the move, so it is waited for, while the tracked bin is
    // right at once.
    QTRY_VERIFY(view.toolTip()->isVisible());
    QVERIFY(view.toolTip()->text().contains(" - "));
    QVERIFY(view.toolTip()->text().contains(QString::number(view.bins().bins[bin]) + " photo"));
    // The hovered peak takes the highlight colour.
    const auto peak = *view.peaks()[bin];
    const QImage lit = view.grab().toImage();
    const QColor inside = lit.pixelColor(int(peak.left + peak.base / 2), int(view.height() - 9 - peak.height / 3));
    QVERIFY2(inside.green() > 140 && inside.blue() > 230, qPrintable(inside.name()));
    TREMOLINE_CHECK_SCREEN(&view, "timeline_hover");
    // Where the next area overlaps, the next peak is tracked, and leaving the first changes nothing.
    const auto& [next, nextRect] = rects[4];
    // One pixel inside the left edge of the next area, where the two overlap, the later peak wins.
    move(QPointF(nextRect.left() + 1, view.height() - 20));
    QCOMPARE(view.currentTrackedBin(), int(next));
    // Just past the right edge of the first area the pointer is still in the second, so the
    // tracked bin must not change or be cleared.
    move(QPointF(rect.right() + 1, view.height() - 20));
    QCOMPARE(view.currentTrackedBin(), int(next));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    QCOMPARE(view.currentTrackedBin(), -1);
    QVERIFY(!view.toolTip()->isVisible());
    // New data: the peaks stand as built, then rise to their heights.
    skipAnimations = false;
    // With animations on, growth() is read before the event loop can run a single frame and is
    // therefore still 0.
    view.setDensityFunction(counts);
    QCOMPARE(view.growth(), 0.0);
    QTRY_COMPARE_WITH_TIMEOUT(view.growth(), 1.0, 5000);
    skipAnimations = true;
  }

  // The flat pop-up: its look follows the state, and the angle is made once in the first look's colour.
  void aFlatPopUpOutlinesItsStateAndKeepsItsFirstAngle() {
    using Look = FlatPopUpButton::Look;
    QWidget board;
    auto* popUp = new FlatPopUpButton(&board);
    popUp->addItems({"Same as original", "By date"});
    popUp->setGeometry(10, 10, 180, 24);
    // Disabled before it is first shown, so the disabled look is the one the angle takes its
    // colour from.
    popUp->setEnabled(false);
    QCOMPARE(popUp->look(), Look::disabled);
    // The angle does not exist until the button is shown, so code that reads it earlier must
    // expect null.
    QVERIFY(!popUp->rightIcon());
    board.resize(200, 44);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    TREMOLINE_CHECK_LAYOUT(&board);
    auto* angle = popUp->rightIcon();
    QVERIFY(angle && angle->isVisible());
    // Placed from the right edge: 180 - 25 = 155, and 2 + 22 reaches the bottom of the 24 pixel
    // button.
    QCOMPARE(angle->geometry(), QRect(180 - 25, 2, 20, 22));
    const QImage firstAngle = angle->pixmap().toImage();
    QVERIFY(!firstAngle.isNull());
    popUp->setEnabled(true);
    QCOMPARE(popUp->look(), Look::plain);
    popUp->setOn(true);
    QCOMPARE(popUp->look(), Look::on);
    // An open list outranks the on state, and closing it brings the on look back without another
    // setOn().
    popUp->showPopup();
    QCOMPARE(popUp->look(), Look::highlighted);
    popUp->hidePopup();
    QCOMPARE(popUp->look(), Look::on);
    // Shown again: still one angle, still in its first colour.
    board.hide();
    // A second showing must neither add another angle nor redraw the first one, although the
    // button is now enabled and on.
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    TREMOLINE_CHECK_LAYOUT(&board);
    QCOMPARE(popUp->findChildren<Label*>("flatPopUpRightIcon").size(), 1);
    QCOMPARE(angle->pixmap().toImage(), firstAngle);
    // Every look its own pair; the open one has the white outline, the on one no fill.
    std::set<QRgb> fills, strokes;
    for (Look look : {Look::disabled, Look::highlighted, Look::on, Look::plain}) {
      // rgba() includes the opacity, so two looks of one colour but different alpha count as
      // different. Four entries in each set mean that no two looks share a fill or an outline.
      fills.insert(FlatPopUpButton::colors(look).fill.rgba());
      strokes.insert(FlatPopUpButton::colors(look).stroke.rgba());
    }
    QCOMPARE(fills.size(), 4u);
    QCOMPARE(strokes.size(), 4u);
    QCOMPARE(FlatPopUpButton::colors(Look::highlighted).stroke, QColor(Qt::white));
    QCOMPARE(FlatPopUpButton::colors(Look::on).fill.alpha(), 0);
  }

  void theKitWidgetsDrawSomething() {
    QWidget board;
    board.setObjectName("kitBoard");
    board.resize(640, 240);
    board.setAutoFillBackground(true);
    auto* spinner = new TeardownSpinnerView(&board);
    spinner->setGeometry(10, 10, 120, 120);
    auto* morph = new ImageMorphingView(&board);
    morph->setGeometry(150, 10, 120, 120);
    morph->setImages(iconPixmap("kind-lightroom", 64), iconPixmap("kind-folders", 64));
    // Held part of the way between the two images, so that the picture shows a blend of both.
    morph->setProgress(0.4);
    auto* counter = new NumberScrollView(&board);
    counter->setGeometry(290, 10, 200, 60);
    counter->setFont(uiFont(FontRole::thin, 34), namedColor("GenericBlue"));
    // Set without a roll, so the counter stands on its final text when the picture is taken.
    counter->setText("12 345", false);
    auto* button = new FlatButton("FLAT BUTTON", &board);
    button->setGeometry(290, 90, 200, 32);
    auto* popUp = new FlatPopUpButton(&board);
    popUp->setObjectName("flatPopUp");
    popUp->addItem("Same as original");
    popUp->setGeometry(10, 200 + 40, 180, 24);
    auto* disabledPopUp = new FlatPopUpButton(&board);
    disabledPopUp->addItem("Disabled");
    disabledPopUp->setEnabled(false);
    disabledPopUp->setGeometry(200, 200 + 40, 180, 24);
    auto* timeline = new TimelineDensityView(&board);
    timeline->setGeometry(10, 150, 600, 80);
    std::vector<core::CountOnDate> counts;
    // Forty dates, 30 days apart. The count is 0 for d = 0 and d = 23, so the chart is also given
    // dates without photos.
    for (int d = 0; d < 40; ++d) {
      counts.emplace_back(core::Date(std::chrono::hours(24 * 30 * d) + std::chrono::seconds(1500000000)), (d * 7) % 23);
    }
    timeline->setDensityFunction(counts);
    auto* ring = new CircularProgressBar(namedColor("GenericBlue"), namedColor("LineColor"), 6, 0, &board);
    ring->setGeometry(500, 10, 60, 60);
    ring->setProgress(0.7);
    auto* wedge = new MaskProgressBar(namedColor("ConversionIconTint"), &board);
    wedge->setGeometry(570, 10, 60, 60);
    wedge->setProgress(0.3);
    for (int i = 0; i < 3; ++i) {
      auto* step = new Step(&board);
      step->move(500 + 20 * i, 100);
      // The middle step alone is on, which puts both states in the picture.
      step->setOn(i == 1, false);
    }
    auto* picture = new AspectFillImageView(&board);
    picture->setGeometry(560, 90, 70, 40);
    picture->setImage(iconPixmap("app-tremoline", 64));
    // The two pop-ups start at y = 240, below the board's first height, so it has to grow to 280
    // for them to be seen.
    board.resize(640, 280);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    TREMOLINE_CHECK_LAYOUT(&board);
    // Both buttons have been shown by now, so each must have its angle, the disabled one too.
    QVERIFY(popUp->rightIcon() && disabledPopUp->rightIcon());
    TREMOLINE_CHECK_SCREEN(&board, "kit_widgets");
  }
};

TREMOLINE_UI_SUITE(KitTest);
#include "kit_test.moc"
