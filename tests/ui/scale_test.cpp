// The windows at the scale the session runs with (ctest runs this class at QT_SCALE_FACTOR=2 too):
// each fits the available area of its screen, its buttons on the screen.

#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

#include "platform/settings/settings.h"
#include "support/ui_test_support.h"
#include "ui/desktop_program.h"
#include "ui/main_window.h"
#include "ui/onboarding/onboarding_dialog.h"
#include "ui/preferences/preferences_window.h"
#include "ui/shell/shell.h"

using namespace tremoline;
using namespace tremoline::ui;
using namespace tremoline::ui::testing;

namespace {

// Every visible button of `window` lies inside the screen's available area.
QString buttonOffScreen(QWidget* window) {
  // Returns the name and text of the first button that sticks out, or an empty string when none
  // does, so callers can test the result and print it as the failure message.
  const QRect available = window->screen()->availableGeometry();
  for (auto* button : window->findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    // Both rectangles are in global, device-independent coordinates, and the whole button has to
    // fit. On an area 1280 wide starting at 0, a button 100 wide at x 1200 ends at 1299, past the
    // last column 1279, and is reported.
    const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
    if (!available.contains(at)) return button->objectName() + " " + button->text();
  }
  return {};
}

// A ratio of 2 gives "2x" and 1.5 gives "1.5x", which keeps the screen names of runs at different
// scales apart.
QString scaleName(QWidget* window) { return QString("%1x").arg(window->devicePixelRatio()); }

}  // namespace

class ScaleTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void theWindowsFitTheScreen() {
    // Declared before the windows so that it is destroyed after them.
    TestServices services;
    std::unique_ptr<MainWindow> window(buildMainWindow(services.services()));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect available = window->QWidget::screen()->availableGeometry();
    // The frame includes the title bar and borders, which are known only once the window is shown,
    // hence the wait for exposure above. Only the size is compared here, not the position.
    QVERIFY2(
        window->frameGeometry().width() <= available.width() && window->frameGeometry().height() <= available.height(),
        qPrintable(QString("window %1x%2, screen %3x%4")
                       .arg(window->frameGeometry().width())
                       .arg(window->frameGeometry().height())
                       .arg(available.width())
                       .arg(available.height())));
    // A minimum larger than the screen would keep the user from shrinking the window to fit.
    QVERIFY(window->minimumWidth() <= available.width() && window->minimumHeight() <= available.height());
    const QString offMain = buttonOffScreen(window.get());
    QVERIFY2(offMain.isEmpty(), qPrintable(offMain));
    TREMOLINE_CHECK_SCREEN(window.get(), "main_window_" + scaleName(window.get()));

    // The introduction, the release notes and the preferences share this one object, so it has to
    // outlive them, and a change made in one window can be read back below.
    platform::Settings settings(services.home() / "prefs.json");
    OnBoardingDialog intro(settings);
    intro.show();
    QVERIFY(QTest::qWaitForWindowExposed(&intro));
    QVERIFY(intro.frameGeometry().width() <= available.width() && intro.frameGeometry().height() <= available.height());
    const QString offIntro = buttonOffScreen(&intro);
    QVERIFY2(offIntro.isEmpty(), qPrintable(offIntro));
    TREMOLINE_CHECK_SCREEN(&intro, "onboarding_" + scaleName(&intro));

    ReleaseNotesWindow notes(&settings);
    notes.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notes));
    QVERIFY(notes.frameGeometry().height() <= available.height());
    TREMOLINE_CHECK_SCREEN(&notes, "release_notes_" + scaleName(&notes));

    // Each page of the tour, stepped through with the mouse, fits with its buttons.
    auto* next = named<QPushButton>(&intro, "nextButton");
    // Page 1 was checked when the dialog opened; two clicks lead to pages 2 and 3, named for
    // example "onboarding_page_2_1x".
    for (int page = 2; page <= 3; ++page) {
      QTest::mouseClick(next, Qt::LeftButton);
      TREMOLINE_CHECK_SCREEN(&intro, QString("onboarding_page_%1_").arg(page) + scaleName(&intro));
      QVERIFY2(buttonOffScreen(&intro).isEmpty(), qPrintable(buttonOffScreen(&intro)));
    }
    intro.close();

    PreferencesWindow preferences(settings);
    preferences.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preferences));
    // Unticked with the mouse and stored at once.
    QTest::mouseClick(named<QCheckBox>(&preferences, "showOnBoardingCheckBox"), Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, named<QCheckBox>(&preferences, "showOnBoardingCheckBox")->height() / 2));
    // Read from the shared settings with the window still open and no save step in between. The
    // click is aimed near the left edge, at half height, to land on the box itself, since a
    // checkbox ignores clicks on the empty space beside its label.
    QVERIFY(!onboardingShownAtStart(settings));
    TREMOLINE_CHECK_SCREEN(&preferences, "preferences_" + scaleName(&preferences));

    AboutWindow about(services.services());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    TREMOLINE_CHECK_SCREEN(&about, "about_" + scaleName(&about));
    QVERIFY2(buttonOffScreen(&about).isEmpty(), qPrintable(buttonOffScreen(&about)));
  }
};

TREMOLINE_UI_SUITE(ScaleTest);
#include "scale_test.moc"
