// The conversion screen in each of its states, with a screenshot of each, and its faults mended.

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/app_settings.h"
#include "app/conversion_screen_model.h"
#include "app/run_verdict.h"
#include "app/settings_pane_model.h"
#include "support/kit/app/app_fixtures.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/luminar/luminar_full_catalog.h"
#include "support/kit/takeout_fixture.h"
#include "support/ui_test_support.h"
#include "ui/conversion/conversion_view_controller.h"
#include "ui/conversion/result_cell.h"
#include "ui/conversion/settings_pane.h"
#include "ui/desktop_program.h"
#include "ui/kit/localized.h"
#include "ui/kit/palette.h"
#include "ui/kit/widgets.h"
#include "ui/main_window.h"
#include "ui/platform/notification_service.h"

using namespace tremoline;
using namespace tremoline::ui;
using namespace tremoline::ui::testing;
namespace fs = std::filesystem;
using Screen = ConversionViewController;

namespace {

// A window with the screen, as the program builds it, on the test's services.
struct Program {
  // The services are borrowed, not owned: the window is built on them and uses them while it
  // lives. Each test therefore declares its TestServices before its Program, so that destruction
  // in reverse order deletes the window while the services still exist.
  explicit Program(TestServices& services) : window(buildMainWindow(services.services())) {
    window->resize(1280, 860);
    window->show();
    // The screen is found by its object name inside the built window. findChild gives null when
    // nothing of that name and type is there, and the tests use the pointer without checking it,
    // so a renamed screen object has to be renamed here too.
    screen = window->findChild<Screen*>("conversionScreen");
  }
  // Deleting the window deletes its children too, the screen among them, so the screen pointer
  // must not be deleted separately.
  ~Program() { delete window; }
  // Opens the catalog and turns the event loop until the screen says it is prepared, for at most
  // 20 seconds. True means that the screen has dealt with the catalog, not that it could read it:
  // a broken catalog gives true as well, and its test then looks at the display mode.
  bool open(const fs::path& catalog, Screen::ConversionViewMode mode = Screen::ConversionViewMode::Conversion) {
    // The spy has to exist before openCatalog is called, or a signal sent during that call would
    // be lost. QSignalSpy::wait reports only signals that come while it waits, so the count is
    // looked at afterwards for one that had come earlier.
    QSignalSpy prepared(screen, &Screen::catalogPrepared);
    screen->openCatalog(QString::fromStdString(catalog.string()), mode);
    return prepared.wait(20000) || prepared.count() > 0;
  }
  MainWindow* window;
  Screen* screen = nullptr;
};

QPushButton* button(QObject* root, const QString& name) { return named<QPushButton>(root, name); }

// The default button of the alert shown: the one that goes on.
QPushButton* defaultAlertButton(QObject* root) {
  // Returns null when no button of the sheet is the default one. Only the default flag decides,
  // not the button's name or its place in the sheet, so the helper works for whatever question is
  // shown.
  for (auto* candidate : named<QWidget>(root, "alertSheet")->findChildren<QPushButton*>()) {
    if (candidate->isDefault()) return candidate;
  }
  return nullptr;
}

// A folder tree of two dated photos: a source every destination can take.
fs::path photoFolder(const fs::path& root) {
  // Both files hold the same bytes, with the date 7 March 2021, 10:00, so they differ in name
  // alone. The returned folder is Holiday, the parent of the 2021 folder the photos lie in;
  // everything is written below the root the caller gives.
  const auto folder = root / "Holiday";
  const auto jpeg = tremoline::testing::datedJpeg("2021:03:07 10:00:00", std::nullopt);
  for (const char* name : {"2021/a.jpg", "2021/b.jpg"}) {
    // An output stream creates no missing folders, so the parent has to be there first. For the
    // second photo the folder already exists, which create_directories accepts without an error.
    fs::create_directories((folder / name).parent_path());
    // Binary mode keeps the JPEG bytes as they are; text mode may change line endings on some
    // platforms. The stream is closed at the end of each round, so both files are complete when
    // the path is returned.
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
  }
  return folder;
}

// Converts the open catalog into a new folder through the buttons, going on at every question,
// until the run ends; false when it did not end.
bool convertIntoANewFolder(Program& program, TestServices& services) {
  // Needs an opened catalog and a screen that still shows its options. The main button is pressed
  // twice: the first click leads to the destination page, the second, after a folder was chosen,
  // starts the run. The answer for the folder chooser is stored before the browse button is
  // clicked, because the chooser takes it from the services.
  const auto out = services.home() / "out";
  fs::create_directories(out);
  services.chosenFolder = QString::fromStdString(out.string());
  if (!clickOn(button(program.screen, "convertButton")) || !clickOn(button(program.screen, "browseDestinationButton")))
    return false;
  // Made before the click that starts the run, so that a run which ends at once, as a refused one
  // may, is counted too.
  QSignalSpy ended(program.screen, &Screen::conversionEnded);
  if (!clickOn(button(program.screen, "convertButton"))) return false;
  QElapsedTimer waited;
  waited.start();
  // The wait turns the event loop for up to 200 ms a round, which lets the run report and a
  // question appear. After a round without an end, a visible question is answered and the loop
  // goes round again, so a run with three questions needs at least three rounds. True says that
  // the run ended, not how: the callers read the screen's state for that.
  while (!(ended.count() > 0 || ended.wait(200))) {
    auto* sheet = program.screen->findChild<QWidget*>("alertSheet");
    // The sheet may not have been created yet, or may be hidden between two questions; both cases
    // simply lead to another wait. A question that cannot be answered gives the run up at once
    // instead of using up the whole minute.
    if (sheet != nullptr && sheet->isVisible() && !answerToGoOn(sheet)) return false;
    if (waited.elapsed() > 60000) return false;
  }
  return true;
}

}  // namespace

// Qt Test runs the private slots as separate tests. Each builds its own services and window, so a
// choice made in one never reaches the next. QVERIFY and QCOMPARE leave the function they stand in
// when they fail, and need it to return void; this is why the helpers above return a bool or a
// pointer that the slot checks.
class ConversionScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void theOptionsOfEachBuiltDestinationComeFromItsRows() {
    // A folder tree is offered every destination but Photos, which a Lightroom catalog is offered.
    std::set<std::string> checked;
    // No single source shows every tab, so two are opened in turn and the set of checked names is
    // kept across both. A destination is examined with the first source that shows its tab and
    // skipped with the second.
    for (const bool fromLightroom : {false, true}) {
      TestServices services;
      Program program(services);
      QVERIFY(program.open(fromLightroom ? tests::smallLightroomCatalog(services.home(), 2)
                                         : photoFolder(services.home())));
      QVERIFY(program.screen->isPrepared());
      QVERIFY(!shown(program.screen, "loadingView"));
      for (const auto& destination : app::DestinationTable::shared().destinations()) {
        auto* tab = button(program.screen, QString::fromStdString("destinationTab_" + destination.name));
        QVERIFY(tab);
        // A hidden tab is passed over here, not failed, since the other source may show it. The
        // comparison of the sizes at the end catches a tab that neither source showed.
        if (!tab->isVisible() || checked.count(destination.name)) continue;
        checked.insert(destination.name);
        QVERIFY(clickOn(tab));
        QCOMPARE(program.screen->catalogTypeDestination()->name, destination.name);
        auto* pane = program.screen->currentSettingsViewController();
        QVERIFY(pane);
        QCOMPARE(pane->objectName(), QString::fromStdString(destination.name + "SettingsPane"));
        // One control per option that reaches the writer, and none for the others.
        for (const auto& option : app::DestinationTable::options()) {
          const bool offered = destination.offers(option.id);
          QCOMPARE(pane->control(option.id) != nullptr, offered);
        }
        QVERIFY(tab->isChecked());
        TREMOLINE_CHECK_SCREEN(program.window, QString::fromStdString("conversion_options_" + destination.name));
      }
    }
    // The names in the set come from the table itself, so equal sizes mean that each destination
    // was examined. A destination added to the table but offered for neither source makes this
    // fail, as does a name used twice, since the set keeps it once.
    QCOMPARE(checked.size(), app::DestinationTable::shared().destinations().size());
  }

  // The screen's openCatalog is called directly here, because Program::open would return only
  // after the loading view has gone. What is checked before the first wait is the state during the
  // reading, what follows it the state afterwards.
  void theLoadingViewCoversTheScreenWhileTheCatalogIsReadAndThenGoes() {
    TestServices services;
    Program program(services);
    // The window has to be on the screen before the reading starts; otherwise the loading view
    // might be looked for in a window that is not drawn yet.
    QVERIFY(QTest::qWaitForWindowExposed(program.window));
    QSignalSpy prepared(program.screen, &Screen::catalogPrepared);
    program.screen->openCatalog(QString::fromStdString(tests::smallLightroomCatalog(services.home(), 2).string()));
    // The reading runs on its own thread; its result comes through the event loop, not before.
    QVERIFY(shown(program.screen, "loadingView"));
    QVERIFY(shown(program.screen, "spinnerView"));
    QVERIFY(program.screen->loadingState().visible());
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_loading");
    QVERIFY(prepared.wait(20000) || prepared.count() > 0);
    QVERIFY(!shown(program.screen, "loadingView"));
    QVERIFY(shown(program.screen, "topBarCatalogToConvertImage"));
    QVERIFY(!program.screen->loadingState().visible());
    // A small selection handed over by a browser gets no loading view at all.
    program.screen->openCatalog(
        QString::fromStdString(tests::smallLightroomCatalog(services.home() / "small", 1).string()),
        Screen::ConversionViewMode::Conversion, 1, false);
    // Checked right after the call and before any wait, so a loading view that showed for a moment
    // would be noticed.
    QVERIFY(!shown(program.screen, "loadingView"));
    // The same spy still holds the signal of the first opening, so a count above 0 would prove
    // nothing here. It takes a second signal, a count above 1, to show that the small catalog was
    // prepared as well.
    QVERIFY(prepared.wait(20000) || prepared.count() > 1);
    QCOMPARE(named<NumberScrollView>(program.screen, "masterCounterView")->text(), QString("1"));
  }

  // The stored choice to leave the images' metadata unread reaches the reader the screen opens.
  void theSettingToSkipTheFilesMetadataReachesTheReader() {
    for (const bool skip : {false, true}) {
      TestServices services;
      // The choice is stored before the window is built and the catalog opened, and the log is
      // captured before both as well, so the line the reader writes while opening cannot be
      // missed. Testing both values shows that the setting decides, and not a fixed default.
      services.services().settings->set(app::AppSettings::skipReadingIOPropertiesKey(), skip);
      tremoline::testing::CapturedKitLog log;
      Program program(services);
      QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 1)));
      // The setting has no control on this screen, so the reader's own log line serves as the
      // proof. If it is missing, the whole captured log is printed as the reason.
      QVERIFY2(log.has(platform::LogLevel::info, skip ? "\n - skip IO access of images for metadata\n"
                                                      : "\n - use IO access of images for metadata\n"),
               log.all().c_str());
    }
  }

  void tabsAreTheBuiltDestinationsAndTheDefaultFallsBackToTheFirst() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 2)));
    // A Lightroom catalog is not converted into Lightroom: its tab is hidden, the first shown one chosen.
    QVERIFY(!button(program.screen, "destinationTab_lightroom")->isVisible());
    QVERIFY(button(program.screen, "destinationTab_folders")->isVisible());
    QCOMPARE(program.screen->catalogTypeDestination()->name, std::string("folders"));
    QVERIFY(named<QWidget>(program.screen, "lineTabCursor"));
    // Selecting a hidden tab changes nothing.
    program.screen->selectDestinationTab("lightroom");
    QCOMPARE(program.screen->catalogTypeDestination()->name, std::string("folders"));
    // A name that belongs to no tab is treated as the hidden one was: the call is passed over and
    // the current destination stays, with no other tab chosen in its place.
    program.screen->selectDestinationTab("no-such-destination");
    QCOMPARE(program.screen->catalogTypeDestination()->name, std::string("folders"));
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_destination_tabs");
  }

  void aPaneChangeScrollsAndKeepsTheWindowWhereItIs() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(photoFolder(services.home())));
    // Taken after the catalog is open, so that a change of size during the opening would not
    // count. A folder tree is the source because it shows the Lightroom tab, which a Lightroom
    // catalog hides.
    const QRect before = program.window->geometry();
    QVERIFY(clickOn(button(program.screen, "destinationTab_lightroom")));
    // Qt carries out layout changes through posted events. The short wait lets them run; a
    // comparison straight after the click could pass before a larger pane had pushed the window to
    // a new size.
    QTest::qWait(20);
    QCOMPARE(program.window->geometry(), before);
    QVERIFY(clickOn(button(program.screen, "destinationTab_captureone")));
    QTest::qWait(20);
    QCOMPARE(program.window->geometry(), before);
    QVERIFY(named<QScrollArea>(program.screen, "catalogSettingsScrollView"));
  }

  // The wheel over a pop-up of the settings scrolls them and leaves the value alone (until the
  // pop-up was chosen); the destination page then starts at its top, its button in view.
  void theWheelScrollsTheSettingsAndTheDestinationPageStartsAtItsTop() {
    TestServices services;
    Program program(services);
    // The smallest window is needed so that the settings are taller than their view. That this
    // holds is verified further down, before the wheel is turned, since with nothing to scroll the
    // rest of the test would say nothing.
    program.window->resize(program.window->minimumSize());
    QVERIFY(program.open(photoFolder(services.home())));
    QWindow* window = program.window->windowHandle();
    // The click goes to the native window at a position, not to the button itself. Qt then finds
    // the widget lying there as it does for a real pointer, so a view covering the button would
    // take the click and the test would notice.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      centreInWindow(button(program.screen, "destinationTab_lightroom")));
    auto* scroll = named<QScrollArea>(program.screen, "catalogSettingsScrollView");
    auto* pane = program.screen->settingsPane("lightroom");
    QTRY_VERIFY(pane->isVisible());
    QVERIFY2(scroll->verticalScrollBar()->maximum() > 0, "the pane fits: nothing to scroll");
    // A notch over a check box scrolls; then the wheel goes over the first pop-up in view.
    const auto inView = [scroll](QWidget* widget) {
      return widget->isVisible() &&
             scroll->viewport()->rect().contains(widget->mapTo(scroll->viewport(), widget->rect().center()));
    };
    QCheckBox* box = nullptr;
    for (auto* candidate : pane->findChildren<QCheckBox*>()) {
      if (!box && inView(candidate)) box = candidate;
    }
    QVERIFY(box);
    turnWheel(box, -1);
    // The position after the first notch is the mark for the next step: the wheel over the pop-up
    // has to move the view beyond it, not merely away from the top.
    const int scrolled = scroll->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    QComboBox* version = nullptr;
    for (auto* popUp : pane->findChildren<FlatPopUpButton*>()) {
      if (!version && inView(popUp)) version = popUp;
    }
    QVERIFY(version);
    const QString before = version->currentText();
    // Three notches, so that a pop-up which took the wheel would show another entry. The unchanged
    // text alone would also hold if the event went nowhere, so the checks that follow ask as well
    // that the view moved on and that the pop-up did not take the focus.
    turnWheel(version, -3);
    QCOMPARE(version->currentText(), before);
    QVERIFY(scroll->verticalScrollBar()->value() > scrolled);
    QVERIFY(!version->hasFocus());
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_settings_scrolled");

    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreInWindow(button(program.screen, "convertButton")));
    auto* browse = button(program.screen, "browseDestinationButton");
    QTRY_VERIFY(browse->isVisible());
    // The same scroll area shows the destination page, and its position was above 0 a moment ago.
    // Without a reset the page would open part of the way down, with its browse button possibly
    // out of sight.
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    // Here the whole button has to fit, so its full rectangle is mapped into the viewport, not
    // just its centre as in the search for a control above.
    const QRect browseAt(browse->mapTo(scroll->viewport(), QPoint(0, 0)), browse->size());
    QVERIFY(scroll->viewport()->rect().contains(browseAt));
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_destination_after_scroll");
  }

  // A dismissed folder chooser leaves the destination step without a folder and the main button
  // disabled; opened again, it starts in the folder chosen last, not in the Pictures folder.
  void aDismissedFolderChooserStartsAgainInTheLastFolder() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(photoFolder(services.home())));
    QVERIFY(clickOn(button(program.screen, "destinationTab_lightroom")));
    QVERIFY(clickOn(button(program.screen, "convertButton")));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::browse);
    const auto chosen = services.home() / "Exports";
    fs::create_directories(chosen);
    const QString first = QString::fromStdString(chosen.string());
    // One answer for each of the three times the chooser is opened: a folder first, then an empty
    // string twice, which stands for a dismissed chooser.
    services.folderAnswers = {first, QString(), QString()};
    auto* browse = button(program.screen, "browseDestinationButton");
    QVERIFY(clickOn(browse));
    QVERIFY(button(program.screen, "convertButton")->isEnabled());
    QVERIFY(clickOn(browse));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::browse);
    // A dismissed chooser takes back the folder chosen before: the button that was enabled after
    // the first answer is disabled again, so no run can start into a folder the page no longer
    // shows.
    QVERIFY(!button(program.screen, "convertButton")->isEnabled());
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_destination_dismissed");
    QVERIFY(clickOn(browse));
    // The three places the chooser started in. The first time none was given; after that it was
    // the folder of the first answer, even the third time, so a dismissal in between clears the
    // destination but not the memory of where to start.
    QCOMPARE(services.folderStarts, (QStringList{QString(), first, first}));
  }

  // The names read as the applications': generations as releases, a version number apart.
  void theChoicesAndTabsUseTheApplicationsNames() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(photoFolder(services.home())));
    QCOMPARE(button(program.screen, "destinationTab_luminar4")->text(), QString("Luminar 4"));
    QCOMPARE(button(program.screen, "destinationTab_luminarai")->text(), QString("LuminarAI"));
    const std::pair<const char*, const char*> generations[] = {{"lightroom", "lightroom-version"},
                                                               {"captureone", "captureone-version"}};
    QStringList titles;
    // The panes are asked for by name without a click on their tabs: they exist once a catalog is
    // open, shown or not. The titles of both pop-ups go into one list, which is searched below.
    for (const auto& [pane, option] : generations) {
      auto* popUp = qobject_cast<QComboBox*>(program.screen->settingsPane(pane)->control(option));
      QVERIFY2(popUp, option);
      for (int i = 0; i < popUp->count(); ++i) {
        QVERIFY(!popUp->itemText(i).startsWith('V'));
        titles << popUp->itemText(i);
      }
    }
    QVERIFY(titles.contains("Lightroom Classic 12"));
    QVERIFY(titles.contains("Capture One 23"));
    // The value the options take stays the command line's.
    auto* version = qobject_cast<QComboBox*>(program.screen->settingsPane("lightroom")->control("lightroom-version"));
    // An entry has two sides: the title the user reads and the data the options take. Picks in
    // these tests go by the data, such as v12, so a title can be reworded without changing what a
    // run receives.
    QCOMPARE(version->itemData(version->findText("Lightroom Classic 12")).toString(), QString("v12"));
  }

  // At the window's minimum size the largest counters are drawn whole inside their place: the
  // leftmost and the rightmost columns of every counter hold ink.
  void aLargeCountIsNotClippedAtTheMinimumSize() {
    TestServices services;
    Program program(services);
    program.window->resize(program.window->minimumSize());
    QVERIFY(program.open(photoFolder(services.home())));
    const QStringList names = {"masterCounterView", "versionCounterView", "videoCounterView", "albumCounterView",
                               "faceCounterView"};
    // The test catalog has two photos, so the long numbers are put into the counters by hand. The
    // wait that follows lets them be laid out and painted before they are grabbed.
    for (const auto& name : names) named<NumberScrollView>(program.screen, name)->setText("100 000", false);
    QTest::qWait(50);
    for (const auto& name : names) {
      auto* counter = named<NumberScrollView>(program.screen, name);
      const QRect inWindow(counter->mapTo(program.window, QPoint(0, 0)), counter->size());
      QVERIFY2(program.window->rect().contains(inWindow), qPrintable(name));
      const QImage image = counter->grab().toImage();
      // Tells whether a column of the picture holds part of the text. A pixel counts when it is
      // not fully transparent, differs from the background and has a blue value above 150, which
      // leaves out darker pixels such as shades close to the background. The first one found
      // settles the column.
      const auto columnInk = [&](int x) {
        for (int y = 0; y < image.height(); ++y) {
          if (qAlpha(image.pixel(x, y)) > 0 && image.pixelColor(x, y) != backgroundColor() &&
              image.pixelColor(x, y).blue() > 150) {
            return true;
          }
        }
        return false;
      };
      // The ends of the text are inside the view, with the background beyond them.
      int first = -1, last = -1;
      for (int x = 0; x < image.width(); ++x) {
        if (columnInk(x)) {
          if (first < 0) first = x;
          last = x;
        }
      }
      // Clipped text reaches the edge of the picture, so the outermost columns must be free. In a
      // picture 120 wide with ink from column 4 to 110, 4 is above 0 and 110 below 119, which
      // passes. The positions and the width are both in the picture's own pixels, so the scale of
      // the display does not matter.
      QVERIFY2(first > 0 && last < image.width() - 1, qPrintable(name));
      // The text also has to spread over more than half of the width, 106 of 120 columns in that
      // example. A counter that drew just a digit or two in the middle would have free edges as
      // well, and is caught here.
      QVERIFY2(last - first > image.width() / 2, qPrintable(name));
    }
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_large_counts_minimum_size");
  }

  void thePopUpsAreBoundBothWays() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(photoFolder(services.home())));
    QVERIFY(clickOn(button(program.screen, "destinationTab_lightroom")));
    auto* pane = program.screen->settingsPane("lightroom");
    // The controls are fetched once and stay bound to the pane: a pick in the pop-up is read back
    // from the options, a value set on the pane is read back from the pop-up. Either direction
    // alone could work while the two drift apart.
    auto* version = qobject_cast<QComboBox*>(pane->control("lightroom-version"));
    auto* structure = qobject_cast<QComboBox*>(pane->control("library-structure"));
    QVERIFY(version && structure);
    // The panes' pop-ups wear the kit's flat look.
    QVERIFY(qobject_cast<FlatPopUpButton*>(version) && qobject_cast<FlatPopUpButton*>(structure));
    // The pop-up shows the value the options hold, not a choice of its own.
    QCOMPARE(version->currentData().toString().toStdString(), pane->conversionOptions().targetLibraryVersion);
    QCOMPARE(structure->currentData().toString(), QString("same-as-original"));
    // A pick writes the options ...
    QVERIFY(pickInPopUp(version, "v9"));
    QCOMPARE(pane->conversionOptions().targetLibraryVersion, std::string("v9"));
    QVERIFY(pickInPopUp(structure, "separate-albums-and-projects"));
    QCOMPARE(pane->conversionOptions().targetLibraryStructure,
             kit::LibraryStructureExportType::SeparateAlbumsAndProjects);
    // ... and a change of the options shows in the pop-up.
    QVERIFY(pane->setValue("lightroom-version", "v12"));
    QCOMPARE(version->currentData().toString(), QString("v12"));
    // A value that is not among the choices is refused with false and leaves both the options and
    // the pop-up at v12, so a caller has to look at the result to learn that nothing was set.
    QVERIFY(!pane->setValue("lightroom-version", "v3"));
    QCOMPARE(version->currentData().toString(), QString("v12"));
    // The folder tree's pane, offered for a Lightroom catalog: the preview rows follow the preview rule.
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 2)));
    QVERIFY(clickOn(button(program.screen, "destinationTab_folders")));
    auto* folders = program.screen->settingsPane("folders");
    // isHidden asks whether the row itself was hidden, whatever its parents do. A row that is out
    // of sight only because something around it is not shown would not count as hidden here.
    QVERIFY(folders->findChild<QWidget*>("row_preview-quality")->isHidden());
    QVERIFY(pickInPopUp(qobject_cast<QComboBox*>(folders->control("previews")), "always"));
    QVERIFY(!folders->findChild<QWidget*>("row_preview-quality")->isHidden());
    QVERIFY(typeInto(qobject_cast<QLineEdit*>(folders->control("preview-suffix")), "_pv"));
    QCOMPARE(folders->conversionOptions().previewFileNameSuffix, std::string("_pv"));
    QCOMPARE(named<QLabel>(folders, "previewNamingExample")->text(),
             QString::fromStdString(app::previewNamingExample("_pv")));
    // The settings a run gets are exactly what the pane shows.
    const auto settings =
        app::settingsFor(folders->destination(), folders->conversionOptions(), kit::CatalogType::fileSystem());
    const auto applied = app::applySettings(folders->destination(), settings, kit::CatalogType::fileSystem());
    QCOMPARE(applied.previewFileNameSuffix, std::string("_pv"));
    QCOMPARE(applied.previewImportType, kit::PreviewImportType::Always);
  }

  void theEstimateFollowsTheOptionsThatChangeWhatIsCopied() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(photoFolder(services.home())));
    QVERIFY(clickOn(button(program.screen, "destinationTab_lightroom")));
    auto* size = named<NumberScrollView>(program.screen, "estimatedSizeView");
    auto* unit = named<NumberScrollView>(program.screen, "estimatedSizeUnitView");
    // The estimate must start above nothing, or the change to Zero after the box is cleared would
    // prove nothing. The box is then checked again to show that the estimate comes back and does
    // not stay at the lower value.
    QVERIFY(size->text() != "Zero");
    auto* copy = qobject_cast<QCheckBox*>(program.screen->settingsPane("lightroom")->control("copy"));
    QVERIFY(copy && copy->isChecked());
    // The click is sent to where the box lies on the screen, so the box has to be scrolled into
    // view first. The other tests do the same before they click a control of a pane.
    QVERIFY(scrollIntoView(copy));
    QVERIFY(clickOn(copy));
    QVERIFY(!copy->isChecked());
    // Referenced masters are not copied any more: nothing is written.
    QCOMPARE(size->text(), QString("Zero"));
    QCOMPARE(unit->text(), QString("KB"));
    QVERIFY(clickOn(copy));
    QVERIFY(copy->isChecked());
    QVERIFY(size->text() != "Zero");
    QVERIFY(named<NumberScrollView>(program.screen, "estimatedTimeView")->text().endsWith("s"));
  }

  void projectLayoutsNeedASourceWithProjects() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 1)));
    auto* layout = qobject_cast<QComboBox*>(program.screen->settingsPane("folders")->control("layout"));
    QVERIFY(layout);
    auto* model = qobject_cast<QStandardItemModel*>(layout->model());
    QVERIFY(model);
    // A layout that does not fit the source stays in the list and only loses its enabled flag, so
    // findData still has to find it. An entry removed from the list would give the index -1, for
    // which the model has no item to ask.
    QVERIFY(!model->item(layout->findData("project"))->isEnabled());
    QVERIFY(model->item(layout->findData("year-month-day"))->isEnabled());
  }

  void aProjectLayoutChosenForTheLastSourceDoesNotStopTheNextOne() {
    // A layout by projects, chosen while a folder tree was open, means nothing to a Lightroom catalog:
    // the pane greys it out, so the next run must not be refused for it.
    TestServices services;
    Program program(services);
    QVERIFY(program.open(photoFolder(services.home())));
    QVERIFY(clickOn(button(program.screen, "destinationTab_captureone")));
    auto* layout = qobject_cast<QComboBox*>(program.screen->settingsPane("captureone")->control("layout"));
    QVERIFY(layout);
    // The layout orders the copies: Capture One references the masters unless told to copy them.
    auto* copy = qobject_cast<QCheckBox*>(program.screen->settingsPane("captureone")->control("copy"));
    QVERIFY(copy);
    QVERIFY(scrollIntoView(copy));
    QVERIFY(clickOn(copy));
    QVERIFY(copy->isChecked());
    QVERIFY(pickInPopUp(layout, "project"));

    // The same window opens a second source, in a folder of its own beside the first. The layout
    // pointer fetched before is used again after this, so the test relies on the panes being kept
    // from one catalog to the next and not built anew.
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home() / "Lightroom", 1)));
    QVERIFY(clickOn(button(program.screen, "destinationTab_captureone")));
    auto* model = qobject_cast<QStandardItemModel*>(layout->model());
    QVERIFY(model);
    // The state of the pane is noted now but judged at the very end. A check that failed here
    // would leave the test at once, before the run had shown whether the kept layout gets it
    // refused.
    const bool shownChoosable = model->item(layout->currentIndex())->isEnabled();
    const QString shownLayout = layout->currentData().toString();
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_layout_kept_from_last_source");

    QVERIFY(convertIntoANewFolder(program, services));
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_after_layout_kept_from_last_source");
    // When the run did not finish, the message takes the screen's own status and error texts, so
    // the reason of a refusal can be read straight from the test's output.
    QVERIFY2(program.screen->idleState() == Screen::ConversionState::finished,
             qPrintable(named<QLabel>(program.screen, "mainProgressLabel")->text() + ": " +
                        named<QLabel>(program.screen, "errorDetail")->text()));
    QVERIFY2(shownChoosable, qPrintable("the pane shows the greyed-out layout " + shownLayout));
  }

  void aPreviewChoiceMadeForTheLastSourceDoesNotStopALuminarOne() {
    // Previews chosen for a Lightroom catalog into LuminarAI mean nothing to a Luminar 4 catalog,
    // whose edits come as they are: the next run must not be refused for them.
    TestServices services;
    Program program(services);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home() / "Lightroom", 1)));
    QVERIFY(clickOn(button(program.screen, "destinationTab_luminarai")));
    auto* previews = qobject_cast<QComboBox*>(program.screen->settingsPane("luminarai")->control("previews"));
    QVERIFY(previews);
    QVERIFY(pickInPopUp(previews, "always"));

    QVERIFY(
        program.open(tests::buildFullLuminarCatalog(services.home() / "Luminar", kit::LuminarAppVersion::luminar4)));
    // Makes sure that the second source was recognised as a Luminar 4 catalog. If it were taken
    // for something else, previews might be allowed for it and the run would pass without touching
    // the rule under test.
    QCOMPARE(program.screen->sourceCatalogType(), std::optional(kit::CatalogType::luminar4()));
    QVERIFY(clickOn(button(program.screen, "destinationTab_luminarai")));
    QVERIFY(convertIntoANewFolder(program, services));
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_after_previews_kept_from_last_source");
    QVERIFY2(program.screen->idleState() == Screen::ConversionState::finished,
             qPrintable(named<QLabel>(program.screen, "mainProgressLabel")->text() + ": " +
                        named<QLabel>(program.screen, "errorDetail")->text()));
  }

  void aChoiceLeftWithoutEffectByAnotherIsNeitherShownNorSent() {
    // A choice made while it had an effect, then a box that takes its effect away: the pane must not
    // show it as chosen nor hand it to the run, which would refuse it.
    struct Case {
      // One combination to try. The choice is the data of a pop-up entry; for an option with a
      // check box it is used only in the messages, since the box is simply checked. The last field
      // defaults to false, so the cases with three values open the folder of photos.
      const char* destination;
      const char* option;
      const char* choice;
      // A takeout rather than a folder tree: a folder tree is not converted into another.
      bool takeout = false;
    };
    for (const Case& c :
         {Case{"captureone", "gps", "masters"}, Case{"captureone", "gps", "all"}, Case{"folders", "xmp", "yes", true},
          Case{"lightroom", "xmp", "yes"}, Case{"folders", "separate-videos", "yes", true},
          Case{"lightroom", "separate-videos", "yes"}, Case{"luminarai", "separate-videos", "yes"}}) {
      const QString what = QString("%1 %2 %3").arg(c.destination, c.option, c.choice);
      TestServices services;
      Program program(services);
      QVERIFY(program.open(c.takeout ? tremoline::testing::writeTakeoutExport(services.home() / "Takeout")
                                     : photoFolder(services.home())));
      QVERIFY(clickOn(button(program.screen, QString("destinationTab_") + c.destination)));
      auto* pane = program.screen->settingsPane(c.destination);
      auto* copy = qobject_cast<QCheckBox*>(pane->control("copy"));
      QVERIFY(copy);
      QVERIFY(scrollIntoView(copy));
      // The panes do not agree on how this box starts: Lightroom's is checked, Capture One's is
      // not. It is clicked only where needed, so that each case begins with copying switched on
      // and its option in effect.
      if (!copy->isChecked()) QVERIFY(clickOn(copy));
      QVERIFY(copy->isChecked());
      // The kind of control decides how the choice is made: a check box is clicked unless it is
      // already checked, anything else is taken for a pop-up and picked from by its data.
      if (auto* box = qobject_cast<QCheckBox*>(pane->control(c.option))) {
        QVERIFY(scrollIntoView(box));
        if (!box->isChecked()) QVERIFY(clickOn(box));
        QVERIFY(box->isChecked());
      } else {
        QVERIFY2(pickInPopUp(qobject_cast<QComboBox*>(pane->control(c.option)), c.choice), qPrintable(what));
      }
      // The masters stay where they are: nothing is copied for the choice to go into.
      QVERIFY(scrollIntoView(copy));
      QVERIFY(clickOn(copy));
      QVERIFY(!copy->isChecked());
      // The branch depends on whether the pane has a gps pop-up, not on the option of the case, so
      // a pane with that pop-up can be listed above only with gps cases. The pop-up stays in place
      // and falls back to never; the check boxes in the other branch lose their whole row.
      if (auto* gps = qobject_cast<QComboBox*>(pane->control("gps"))) {
        QCOMPARE(gps->currentData().toString(), QString("never"));
        // Nor can it be chosen again while nothing is copied.
        auto* items = qobject_cast<QStandardItemModel*>(gps->model());
        QVERIFY(items);
        // The entry is still in the list but greyed out, and a pick through the pop-up has to fail
        // and leave never in place. Checking the flag alone would not show that the pop-up obeys
        // it.
        QVERIFY2(!items->item(gps->findData(c.choice))->isEnabled(), qPrintable(what));
        QVERIFY2(!pickInPopUp(gps, c.choice), qPrintable(what));
        QCOMPARE(gps->currentData().toString(), QString("never"));
      } else {
        QVERIFY2(!shown(pane, QString("row_") + c.option), qPrintable(what));
        // Copies again: the box comes back as it was left.
        QVERIFY(scrollIntoView(copy));
        QVERIFY(clickOn(copy));
        QVERIFY2(shown(pane, QString("row_") + c.option), qPrintable(what));
        QVERIFY2(qobject_cast<QCheckBox*>(pane->control(c.option))->isChecked(), qPrintable(what));
        // Copying is switched off once more, so that the run below starts with the option checked
        // but without effect. That is the state which must not reach the run.
        QVERIFY(scrollIntoView(copy));
        QVERIFY(clickOn(copy));
        QVERIFY2(!shown(pane, QString("row_") + c.option), qPrintable(what));
      }
      TREMOLINE_CHECK_SCREEN(program.window, QString("conversion_without_effect_%1_%2").arg(c.destination, c.option));
      // The pane may look right and still hand the kept choice on. The run itself is the proof: it
      // has to reach the finished state, where a choice without effect would have had it refused.
      QVERIFY(convertIntoANewFolder(program, services));
      QVERIFY2(program.screen->idleState() == Screen::ConversionState::finished,
               qPrintable(what + ": " + named<QLabel>(program.screen, "mainProgressLabel")->text() + ": " +
                          named<QLabel>(program.screen, "errorDetail")->text()));
    }
  }

  void aRefusedFolderIsNamedAsThePaneLabelsIt() {
    // The styles would be written into the source: the run is refused, and the reason names the field
    // the photographer typed it in, not a command-line flag they never saw.
    TestServices services;
    Program program(services);
    const auto source = photoFolder(services.home());
    QVERIFY(program.open(source));
    QVERIFY(clickOn(button(program.screen, "destinationTab_captureone")));
    auto* pane = program.screen->settingsPane("captureone");
    QVERIFY(pickInPopUp(qobject_cast<QComboBox*>(pane->control("presets")), "tag"));
    // The styles folder lies inside the folder being converted, Holiday/Styles, which is what
    // makes the run refuse. It does not exist yet, so the check at the end can tell whether the
    // run created it all the same.
    const QString styles = QString::fromStdString((source / "Styles").string());
    QVERIFY(typeInto(qobject_cast<QLineEdit*>(pane->control("styles-folder")), styles));
    // True although the run is refused: a refusal ends the run for the screen and sends the same
    // signal. The error page, not this result, tells the two apart.
    QVERIFY(convertIntoANewFolder(program, services));
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_refused_styles_inside_source");
    QCOMPARE(named<QLabel>(program.screen, "errorMessage")->text(), uiText("ConversionController.Alert.Title.Refused"));
    const QString detail = named<QLabel>(program.screen, "errorDetail")->text();
    // The message must begin with the label the pane gives the field, followed by a space and the
    // path as typed. Both texts come from the same key, so a translated label does not break the
    // test.
    QVERIFY2(detail.startsWith(uiText("SettingsPane.Option.styles-folder") + " " + styles), qPrintable(detail));
    QVERIFY2(!detail.contains("--"), qPrintable(detail));
    QVERIFY(!fs::exists(source / "Styles"));
    // The notification, seen away from the window, says what the screen says.
    const auto* notifications = program.window->findChild<NotificationService*>();
    QVERIFY(notifications != nullptr);
    // Only the part before the first dash is compared: section cuts the line there and returns the
    // piece at position 0.
    QCOMPARE(notifications->lastLine().section(" — ", 0, 0), QString("The conversion into Capture One did not start"));
    // Nothing was converted: the history, as the command line's, holds no run.
    QVERIFY(services.history->events().empty());
  }

  void aRealQuestionWaitsAndACancelStopsTheRunAndCleansUp() {
    TestServices services;
    Program program(services);
    // The masters are recorded on a disk that is not connected, which makes the run stop at a real
    // question. The test needs this to catch the run while it waits and to cancel it from there.
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 2, "/Volumes/Travel Disk/Photos/")));
    const auto out = services.home() / "out";
    fs::create_directories(out);
    services.chosenFolder = QString::fromStdString(out.string());
    QVERIFY(clickOn(button(program.screen, "convertButton")));  // to the destination page
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::browse);
    QVERIFY(shown(program.screen, "BrowseViewController"));
    QVERIFY(clickOn(button(program.screen, "browseDestinationButton")));
    QCOMPARE(named<QLabel>(program.screen, "destinationPath")->text(), services.chosenFolder);
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_destination_page");
    QVERIFY(clickOn(button(program.screen, "convertButton")));  // convert
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::running);
    // The progress page, as the run starts: a bar per kind at 0, no mark.
    const QStringList kinds{"master", "version", "video", "faces", "album"};
    for (const auto& kind : kinds) {
      QVERIFY2(shown(program.screen, kind + "ProgressView"), qPrintable(kind));
      QCOMPARE(named<LinearProgressIndicator>(program.screen, kind + "ProgressView")->value(), 0.0);
      QVERIFY2(!shown(program.screen, kind + "Checkmark"), qPrintable(kind));
    }
    using Kind = app::ProgressKind;
    // These progress states are made up and handed straight to the screen, so the numbers to
    // expect are known, which those of the live run are not. A fraction of 0.45 is shown as 45.0%,
    // and the bars take their values from 0 to 1 as they are.
    program.screen->showProgress(
        {"reading", 0.45, std::string("masters 1 of 2"), {{Kind::masters, 1.0}, {Kind::versions, 0.35}}});
    QVERIFY(shown(program.screen, "mainProgressView"));
    QCOMPARE(named<QLabel>(program.screen, "mainPercentProgressLabel")->text(), QString("45.0%"));
    QCOMPARE(named<LinearProgressIndicator>(program.screen, "masterProgressView")->value(), 1.0);
    QCOMPARE(named<LinearProgressIndicator>(program.screen, "versionProgressView")->value(), 0.35);
    // A writer's state without the whole run's fraction moves its kinds only; masters are done.
    program.screen->showProgress(
        {"writing", std::nullopt, std::nullopt, {{Kind::videos, 0.6}, {Kind::albums, 0.2}}, {Kind::masters}});
    // The second state carries no fraction for the whole run, so the figure of the first one
    // stays; it must not fall back to 0. Masters are listed as done: their bar gives way to the
    // mark, while the faces, which neither state mentions, keep their bar.
    QCOMPARE(named<QLabel>(program.screen, "mainPercentProgressLabel")->text(), QString("45.0%"));
    QVERIFY(!shown(program.screen, "masterProgressView"));
    QVERIFY(shown(program.screen, "masterCheckmark"));
    QCOMPARE(named<LinearProgressIndicator>(program.screen, "videoProgressView")->value(), 0.6);
    QVERIFY(shown(program.screen, "facesProgressView"));
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_progress");
    // The question comes from the live run through the event loop, so its moment is not known. The
    // macro keeps turning the loop until the sheet shows, for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(shown(program.screen, "alertSheet"), 20000);
    QCOMPARE(named<QWidget>(program.screen, "alertSheet")->property("questionId").toString(),
             QString("volumes-offline"));
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_question_live_volumes-offline");
    // Made only now, which is early enough: the run is waiting for its answer and the click that
    // ends it comes next.
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    // The question lies over the screen: its Cancel is what the pointer reaches.
    QVERIFY(clickOn(named<QPushButton>(named<QWidget>(program.screen, "alertSheet"), "alertButton_cancel")));
    QVERIFY(ended.wait(20000) || ended.count() > 0);
    // A cancelled run goes back to idle and to the options, not to finished. The texts and bars
    // have to be reset too, or the next run would start with the figures of this one.
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::idle);
    QCOMPARE(program.screen->currentBottomViewType(), Screen::BottomViewType::BottomViewOptions);
    QCOMPARE(named<QLabel>(program.screen, "mainProgressLabel")->text(),
             QString("The conversion was cancelled; what it wrote was removed."));
    QCOMPARE(named<QLabel>(program.screen, "mainPercentProgressLabel")->text(), QString("0%"));
    QCOMPARE(button(program.screen, "convertButton")->text(), QString("Browse"));
    for (const auto& kind : kinds) {
      QVERIFY2(!named<QWidget>(program.screen, kind + "ProgressView")->isVisibleTo(program.screen), qPrintable(kind));
      QVERIFY2(!named<QWidget>(program.screen, kind + "Checkmark")->isVisibleTo(program.screen), qPrintable(kind));
    }
    // Nothing of the run is left but its own empty folder, and nothing was recorded.
    for (const auto& entry : fs::recursive_directory_iterator(out))
      QVERIFY2(entry.is_directory(), entry.path().c_str());
    QVERIFY(services.history->events().empty());
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_cancelled");
  }

  void aFinishedRunListsItsIssuesInTheFixedOrder() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 2, "/Volumes/Travel Disk/Photos/")));
    const auto out = services.home() / "out";
    fs::create_directories(out);
    services.chosenFolder = QString::fromStdString(out.string());
    QVERIFY(clickOn(button(program.screen, "convertButton")));
    QVERIFY(clickOn(button(program.screen, "browseDestinationButton")));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    QVERIFY(clickOn(button(program.screen, "convertButton")));
    // The first question is awaited before the loop starts, since this run has to ask at least
    // one: its masters are on a missing disk. A run that went ahead without asking would fail
    // here.
    QTRY_VERIFY_WITH_TIMEOUT(shown(program.screen, "alertSheet"), 20000);
    // Every question is answered with its first choice, which goes on.
    while (!(ended.count() > 0 || ended.wait(200))) {
      if (!shown(program.screen, "alertSheet")) continue;
      auto* first = defaultAlertButton(program.screen);
      QVERIFY(first);
      QVERIFY(clickOn(first));
    }
    // Finished means that the run came to its end without being cancelled or refused, not that it
    // succeeded. Here it goes together with a verdict that nothing was written and a history entry
    // marked as failed.
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
    const auto& report = program.screen->lastReport();
    QVERIFY(report && report->result);
    auto* table = named<QTableWidget>(program.screen, "catalogCreatorResultTableView");
    // The expected rows are worked out again from the run's report and compared with the table one
    // by one, so the test needs no fixed numbers of its own.
    const auto rows = app::resultRows(&*report->result);
    QVERIFY(!rows.empty());
    // The masters lie on a disk that is not here: nothing arrived, and the screen and the history
    // say so rather than announce a success.
    QVERIFY(app::runVerdict(*report).outcome == app::RunOutcome::nothingWritten);
    QCOMPARE(named<QLabel>(program.screen, "staticTextConvertedStepSuccessfullyConvertedInto")->text(),
             QString("Nothing was converted into File System"));
    const auto events = services.history->events();
    QCOMPARE(events.size(), std::size_t(1));
    QCOMPARE(events[0].conversionStatus, app::ConversionStatus::failed);
    // No row starts lit: the first (the errors) looks as the others until it is asked for.
    const auto cellOf = [table](int row) {
      return qobject_cast<CatalogCreatorResultCellView*>(table->cellWidget(row, 0));
    };
    // Gives the first lit row, or -1 when none is lit. The same helper serves before the click,
    // when -1 is expected, and after it, when the row must be the one for the catalog's content.
    const auto litRow = [&] {
      for (int r = 0; r < table->rowCount(); ++r) {
        if (cellOf(r) && cellOf(r)->isHighlighted()) return r;
      }
      return -1;
    };
    QCOMPARE(litRow(), -1);
    auto* mask = table->viewport()->findChild<FadeMask*>("fadeMask");
    QVERIFY(mask);
    // The upper edge must not be faded while the table stands at its top, as a fade there would
    // suggest rows above. Whether the lower edge is faded depends on the number of rows and is
    // left open.
    QVERIFY(mask->fadedEdges() != FadeMaskEdges::upper && mask->fadedEdges() != FadeMaskEdges::both);
    QCOMPARE(table->rowCount(), int(rows.size()));
    // Starts below the first position, so that a first row at position 0 passes. The positions
    // then have to rise strictly: 0, 2, 3 is accepted, with a category left out, while 0, 2, 2
    // fails, so no category can appear twice.
    int last = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
      const auto category = kit::CatalogCreatorIssueCategory(table->item(r, 0)->data(Qt::UserRole).toInt());
      const auto& order = app::resultCategoryOrder();
      const int at = int(std::find(order.begin(), order.end(), category) - order.begin());
      QVERIFY(at > last);
      last = at;
      QVERIFY(cellOf(r));
      QCOMPARE(cellOf(r)->objectName(), QString("IssueCategoryDescriptionID"));
      QCOMPARE(named<QLabel>(cellOf(r), "issueCountPerCategory")->text(), QString::number(rows[r].count));
      QCOMPARE(named<QLabel>(cellOf(r), "issueCategoryName")->text(), QString::fromStdString(rows[r].name));
    }
    QVERIFY(!named<QPushButton>(program.screen, "openCatalogButton")->isVisible());
    // The status of the masters leads to the content row; a category without a row changes nothing.
    QTest::mouseClick(program.window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      centreInWindow(button(program.screen, "masterStatusImage")));
    const int selected = litRow();
    QVERIFY(selected >= 0);
    QCOMPARE(cellOf(selected)->category(), kit::CatalogCreatorIssueCategory::catalogContent);
    // The same status again flashes the row and leaves it lit.
    QTest::mouseClick(program.window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      centreInWindow(button(program.screen, "versionStatusImage")));
    // The status of the versions leads to the same content row as that of the masters. The second
    // click must therefore not switch the row off nor light another one.
    QCOMPARE(litRow(), selected);
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_finished");
    // The issue log button opens the run's own log.
    QTest::mouseClick(program.window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      centreInWindow(button(program.screen, "openBuildLogsButton")));
    // value(0) gives an empty string when nothing was opened, so the comparison fails cleanly
    // where direct access to an empty list would not. The next check makes sure the log is really
    // a file on the disk.
    QCOMPARE(services.opened.value(0), QString::fromStdString(report->logFiles.issueLog));
    QVERIFY(QFileInfo(services.opened.value(0)).isFile());
  }

  void openingALightroomCatalogMadeHereSaysItsApplicationIsMissing() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(photoFolder(services.home())));
    const auto out = services.home() / "out";
    fs::create_directories(out);
    services.chosenFolder = QString::fromStdString(out.string());
    QVERIFY(clickOn(button(program.screen, "destinationTab_lightroom")));
    QVERIFY(clickOn(button(program.screen, "convertButton")));
    QVERIFY(clickOn(button(program.screen, "browseDestinationButton")));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    QVERIFY(clickOn(button(program.screen, "convertButton")));
    // Unlike the test before, this one does not wait for a first question, because the run may ask
    // none. A round without a sheet just goes back to waiting for the end.
    while (!(ended.count() > 0 || ended.wait(200))) {
      if (!shown(program.screen, "alertSheet")) continue;
      QVERIFY(clickOn(defaultAlertButton(program.screen)));
    }
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
    const auto& report = program.screen->lastReport();
    QVERIFY(report && report->writtenPath);
    QVERIFY(fs::exists(*report->writtenPath));
    auto* open = button(program.screen, "openCatalogButton");
    QVERIFY(open->isVisible());
    QVERIFY(clickOn(open));
    // The catalog was written and can be seen on the disk, so the single alert is about the
    // application alone. That nothing was handed over to be opened is checked as well, since an
    // alert could also appear beside a failed attempt.
    QCOMPARE(services.alerts.size(), 1);
    QVERIFY(services.alerts.first().contains("not installed"));
    QVERIFY(services.opened.isEmpty());
    QVERIFY(clickOn(button(program.screen, "openInFinderButton")));
    // The whole list is compared, so this also shows that the earlier click on the open button
    // added nothing to it. Showing the catalog in its folder works without the application.
    QCOMPARE(services.opened, QStringList{"reveal " + QString::fromStdString(*report->writtenPath)});
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_finished_lightroom");
  }

  void aCatalogThatCannotBeReadShowsTheErrorNamingIt() {
    TestServices services;
    Program program(services);
    const auto broken = services.home() / "Broken.lrcat";
    tremoline::testing::writeText(broken, "this is no catalog");
    // The screen reports itself prepared for an unreadable catalog too; without that signal this
    // would wait its full 20 seconds and fail. The mode and the bottom view then tell that it
    // cannot be converted.
    QVERIFY(program.open(broken));
    QCOMPARE(program.screen->displayMode(), Screen::ConversionViewMode::CannotConvert);
    QCOMPARE(program.screen->currentBottomViewType(), Screen::BottomViewType::BottomViewError);
    QVERIFY(shown(program.screen, "errorLogo"));
    QVERIFY(named<QLabel>(program.screen, "errorDetail")->text().contains("Broken.lrcat"));
    // The user reads the kit's own words, never its error's name.
    const QString detail = named<QLabel>(program.screen, "errorDetail")->text();
    QVERIFY2(!detail.contains("CatalogError"), qPrintable(detail));
    QVERIFY(!shown(program.screen, "loadingView"));
    QVERIFY(!shown(program.screen, "convertButton"));
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_error");
  }

  void analysisOnlyShowsTheSummaryUntilConversionIsAskedFor() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 3), Screen::ConversionViewMode::AnalysisOnly));
    QVERIFY(shown(program.screen, "convertView"));
    QVERIFY(!shown(program.screen, "convertButton"));
    QCOMPARE(named<NumberScrollView>(program.screen, "masterCounterView")->text(), QString("3"));
    TREMOLINE_CHECK_SCREEN(program.window, "conversion_analysis_only");
    // The click changes the mode of the screen for the catalog already open; the test opens
    // nothing a second time.
    QVERIFY(clickOn(button(program.screen, "convertThisProjectButton")));
    QCOMPARE(program.screen->displayMode(), Screen::ConversionViewMode::Conversion);
    QVERIFY(!shown(program.screen, "convertView"));
    QVERIFY(shown(program.screen, "convertButton"));
  }

  void aScreenThatGoesWhileItsRunWaitsForAnAnswerStopsTheRun() {
    TestServices services;
    // Held by a pointer, so that the window can be destroyed in the middle of the test and the
    // time it takes measured. The services stay alive until the end, which is why the history can
    // still be read afterwards.
    auto program = std::make_unique<Program>(services);
    QVERIFY(program->open(tests::smallLightroomCatalog(services.home(), 2, "/Volumes/Travel Disk/Photos/")));
    const auto out = services.home() / "out";
    fs::create_directories(out);
    services.chosenFolder = QString::fromStdString(out.string());
    QVERIFY(clickOn(button(program->screen, "convertButton")));
    QVERIFY(clickOn(button(program->screen, "browseDestinationButton")));
    QVERIFY(clickOn(button(program->screen, "convertButton")));
    QTRY_VERIFY_WITH_TIMEOUT(shown(program->screen, "alertSheet"), 20000);
    QElapsedTimer timer;
    timer.start();
    // The window goes while the run waits for an answer that will now never come. Its end has to
    // release that wait and stop the run; otherwise the deletion would hang, or the run would go
    // on without its screen. Five seconds is the limit for it.
    program.reset();
    QVERIFY2(timer.elapsed() < 5000, "the run did not stop when its screen went");
    QVERIFY(services.history->events().empty());
    for (const auto& entry : fs::recursive_directory_iterator(out))
      QVERIFY2(entry.is_directory(), entry.path().c_str());
  }

  void quittingDuringARunAsksThenCancelsAndCleansUp() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 2, "/Volumes/Travel Disk/Photos/")));
    const auto out = services.home() / "out";
    fs::create_directories(out);
    services.chosenFolder = QString::fromStdString(out.string());
    QVERIFY(clickOn(button(program.screen, "convertButton")));
    QVERIFY(clickOn(button(program.screen, "browseDestinationButton")));
    QVERIFY(clickOn(button(program.screen, "convertButton")));
    QTRY_VERIFY_WITH_TIMEOUT(shown(program.screen, "alertSheet"), 20000);
    // The first attempt is declined: the question was asked once, the window stays and the run
    // goes on as if nothing had happened. This state is checked before the second attempt, which
    // is then allowed.
    services.confirmAnswer = false;
    program.window->requestQuit();
    QCOMPARE(services.confirmations, 1);
    QVERIFY(program.window->isVisible());
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::running);
    services.confirmAnswer = true;
    // Closing the window asks the same question as the quit request, so the count rises to 2. The
    // window is hidden but not deleted, and its screen can still be read below.
    QVERIFY(program.window->close());
    QCOMPARE(services.confirmations, 2);
    QVERIFY(!program.window->isVisible());
    // Read directly after close, with no wait in between, so the run has to be stopped and its
    // files removed by the time close returns. A cancel that was merely requested would still show
    // the running state here.
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::idle);
    for (const auto& entry : fs::recursive_directory_iterator(out))
      QVERIFY2(entry.is_directory(), entry.path().c_str());
  }
};

TREMOLINE_UI_SUITE(ConversionScreenTest);
#include "conversion_screen_test.moc"
