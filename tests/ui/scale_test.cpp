// The windows at the scale the session runs with (ctest runs this class at QT_SCALE_FACTOR=2 too):
// each fits the available area of its screen, its buttons on the screen.

#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

#include "platform/settings/settings.h"
#include "support/ui_test_support.h"
#include "ui/desktop_program.h"
#include "ui/main_window.h"
#include "ui/onboarding/onboarding_dialog.h"
#include "ui/shell/shell.h"

using namespace tremoline;
using namespace tremoline::ui;
using namespace tremoline::ui::testing;

namespace {

// Every visible button of `window` lies inside the screen's available area.
QString buttonOffScreen(QWidget* window) {
  const QRect available = window->screen()->availableGeometry();
  for (auto* button : window->findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
    if (!available.contains(at)) return button->objectName() + " " + button->text();
  }
  return {};
}

QString scaleName(QWidget* window) { return QString("%1x").arg(window->devicePixelRatio()); }

}  // namespace

class ScaleTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void theWindowsFitTheScreen() {
    TestServices services;
    std::unique_ptr<MainWindow> window(buildMainWindow(services.services()));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect available = window->QWidget::screen()->availableGeometry();
    QVERIFY2(
        window->frameGeometry().width() <= available.width() && window->frameGeometry().height() <= available.height(),
        qPrintable(QString("window %1x%2, screen %3x%4")
                       .arg(window->frameGeometry().width())
                       .arg(window->frameGeometry().height())
                       .arg(available.width())
                       .arg(available.height())));
    QVERIFY(window->minimumWidth() <= available.width() && window->minimumHeight() <= available.height());
    const QString offMain = buttonOffScreen(window.get());
    QVERIFY2(offMain.isEmpty(), qPrintable(offMain));
    TREMOLINE_CHECK_SCREEN(window.get(), "main_window_" + scaleName(window.get()));
    TREMOLINE_CHECK_LAYOUT(window.get());

    platform::Settings settings(services.home() / "prefs.json");
    OnBoardingDialog intro(settings);
    intro.show();
    QVERIFY(QTest::qWaitForWindowExposed(&intro));
    QVERIFY(intro.frameGeometry().width() <= available.width() && intro.frameGeometry().height() <= available.height());
    const QString offIntro = buttonOffScreen(&intro);
    QVERIFY2(offIntro.isEmpty(), qPrintable(offIntro));
    TREMOLINE_CHECK_SCREEN(&intro, "onboarding_" + scaleName(&intro));
    TREMOLINE_CHECK_LAYOUT(&intro);

    ReleaseNotesWindow notes(&settings);
    notes.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notes));
    QVERIFY(notes.frameGeometry().height() <= available.height());
    TREMOLINE_CHECK_SCREEN(&notes, "release_notes_" + scaleName(&notes));
    TREMOLINE_CHECK_LAYOUT(&notes);
  }
};

TREMOLINE_UI_SUITE(ScaleTest);
#include "scale_test.moc"
