#pragma once

#include <QString>
#include <QStringList>
#include <QTest>

class QWidget;

namespace tremoline::ui::testing {

/// What is wrong with the layout of the window that shows `shown`, one line each (empty when
/// nothing is):
/// - the window reaches past the available area of its screen;
/// - a visible control lies outside the window, or is cut by one of the widgets that hold it (what a
///   scroll area holds may lie beyond its view: it is reached by scrolling);
/// - a text is wider or taller than its control, a wrapped text taller, a picture larger (a label
///   showing a long path shortened, with the whole in its tooltip, is not);
/// - a button, check box or destination tab is too small for its text and mark;
/// - the members of one row or column lie over each other;
/// - the control with the keyboard focus is hidden, outside the window, out of its scroll area's
///   view, or behind an alert.
QStringList layoutProblems(QWidget* shown);

}  // namespace tremoline::ui::testing

/// Fails the test with every layout problem of the window, once the events queued by what the
/// test did (a page shown, rows sized) have run.
#define TREMOLINE_CHECK_LAYOUT(window)                                             \
  do {                                                                             \
    QTest::qWait(20);                                                              \
    const QStringList problems = ::tremoline::ui::testing::layoutProblems(window); \
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));                 \
  } while (false)
