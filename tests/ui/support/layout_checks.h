#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tremoline::ui::testing {

/// What is wrong with the layout of `window` as it is shown, one line each (empty when nothing is):
/// - the window or a visible control lies outside the available area of its screen;
/// - a visible control is cut by one of its parents (what a scroll area holds may lie beyond its
///   view: it is reached by scrolling);
/// - a text is wider, or a wrapped text taller, than its control (a label showing a long path
///   shortened, with the whole in its tooltip, is not);
/// - the control with the keyboard focus is hidden, out of its scroll area's view, or behind an alert.
QStringList layoutProblems(QWidget* window);

}  // namespace tremoline::ui::testing

/// Fails the test with every layout problem of the window, once the events queued by what the
/// test did (a page shown, rows sized) have run.
#define TREMOLINE_CHECK_SCREEN_LAYOUT(window)                                      \
  do {                                                                             \
    QTest::qWait(20);                                                              \
    const QStringList problems = ::tremoline::ui::testing::layoutProblems(window); \
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));                 \
  } while (false)
