#pragma once

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/settings/settings.h"
#include "support/layout_checks.h"
#include "ui/platform/desktop_services.h"

namespace tremoline::ui::testing {

/// The test classes of the binary, each run by name (all of them without a name).
struct Suite {
  const char* name;
  std::function<QObject*()> make;
};
std::vector<Suite>& suites();
bool registerSuite(const char* name, std::function<QObject*()> make);

#define TREMOLINE_UI_SUITE(Class) \
  static const bool registered##Class = ::tremoline::ui::testing::registerSuite(#Class, [] { return new Class; })

/// Grabs `widget` (its window when shown) as build/screens/<name>.png and returns the image.
QImage grabScreen(QWidget* widget, const QString& name);
/// How many pixels differ from the background colour by more than a little.
int pixelsOffBackground(const QImage& image);
/// Grabs, saves and checks that the screen shows more than its background and, when it is a shown
/// window, that its layout has no problem (`layoutProblems`).
#define TREMOLINE_CHECK_SCREEN(widget, name)                                                           \
  do {                                                                                                 \
    if ((widget)->window()->isVisible()) {                                                             \
      const QStringList problems = ::tremoline::ui::testing::layoutProblems(widget);                   \
      QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));                                   \
    }                                                                                                  \
    const QImage shot = ::tremoline::ui::testing::grabScreen(widget, name);                            \
    QVERIFY2(!shot.isNull(), "no screenshot");                                                         \
    QVERIFY2(::tremoline::ui::testing::pixelsOffBackground(shot) > shot.width() * shot.height() / 200, \
             "the screenshot shows only the background");                                              \
  } while (false)

/// Clicks `widget` as the mouse does: at its centre, through its window, so that whatever lies over
/// it takes the click. False when it is missing or not shown.
bool clickOn(QWidget* widget);

/// The child named `name`, of type T, visible or not; fails the test when missing.
template <class T = QWidget>
T* named(QObject* root, const QString& name) {
  return root->findChild<T*>(name);
}
/// Whether the child is shown on screen (itself and every parent up to the window).
bool shown(QObject* root, const QString& name);

/// Where `widget`'s centre lies in its window.
QPoint centreInWindow(QWidget* widget);
/// Turns the wheel by `notches` (negative: towards the user) over `widget`'s centre, through its
/// window as the display server does: the window finds the widget, an ignored turn goes to its parents.
void turnWheel(QWidget* widget, int notches);
/// Turns the wheel over the scroll area that holds `widget` until the widget lies whole in its view;
/// false when it never does.
bool scrollIntoView(QWidget* widget);
/// Opens the pop-up with a click and picks the item holding `data` with the arrow keys and Return,
/// as a user does; false when the pop-up does not open, has no such item, the item is greyed out or
/// it keeps another value.
bool pickInPopUp(QComboBox* popUp, const QString& data);
/// Clicks into the field, selects what it holds and types `text` over it.
bool typeInto(QLineEdit* field, const QString& text);
/// Clicks the first button of a shown alert sheet that is not its "Cancel"; false when it has none.
bool answerToGoOn(QWidget* sheet);

/// A temporary folder removed at the end.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Services for a test: no dialog ever opens; the destination chooser answers `folder()`; questions
/// answer `confirmAnswer`; history and settings live in a temporary folder; opened paths are noted.
class TestServices {
  // First, so that the history and the settings below can live in it.
  TemporaryFolder home_;

 public:
  TestServices();
  DesktopServices services();
  std::filesystem::path home() const { return home_.path(); }
  QString chosenFolder;
  /// What the titled folder chooser answers, first to last (then `chosenFolder`), and the titles it
  /// was opened with.
  QStringList folderAnswers;
  QStringList folderTitles;
  /// The folders the titled chooser was started in, first to last.
  QStringList folderStarts;
  /// What the catalog chooser answers, and the folders it was started in.
  QString chosenCatalog;
  QStringList catalogChooserStarts;
  bool confirmAnswer = true;
  int confirmations = 0;
  /// What the questions with buttons of their own answer (the index of a button), and each one
  /// asked: "title: text [first | second]".
  int askAnswer = 0;
  QStringList asked;
  QStringList opened;
  QStringList alerts;
  std::shared_ptr<app::ConversionHistory> history;
  std::shared_ptr<app::CatalogCache> cache;
  std::shared_ptr<app::LocatedFolders> located;
  /// The destinations the screens offer; none for the build's own.
  const app::DestinationTable* table = nullptr;

 private:
  std::unique_ptr<platform::Settings> settings_;
};

}  // namespace tremoline::ui::testing
