// Every state of the conversion screen, reached as a photographer reaches it (clicks, keys, the
// wheel), in the window at its smallest size: each pre-flight alert with its "Locate…", the progress,
// a cancel, the result of a complete, a partial and a failed run, and the history. Each state is
// photographed and its layout checked: nothing cut, nothing off the screen, the focus in view. ctest
// runs the class at the scale of 1 and of 2.

#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLocale>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "app/catalog_discovery.h"
#include "app/located_folders.h"
#include "app/run_verdict.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/destination_space.h"
#include "support/kit/app/app_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_preset_catalog.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/kit/takeout_fixture.h"
#include "support/pinned_folder.h"
#include "support/ui_test_support.h"
#include "ui/conversion/alert_sheet.h"
#include "ui/conversion/conversion_view_controller.h"
#include "ui/conversion/destination_tab_bar.h"
#include "ui/conversion/elided_label.h"
#include "ui/conversion/result_cell.h"
#include "ui/conversion/settings_pane.h"
#include "ui/desktop_program.h"
#include "ui/history/history_view_controller.h"
#include "ui/kit/icons.h"
#include "ui/kit/widgets.h"
#include "ui/main_window.h"
#include "ui/platform/notification_service.h"

using namespace tremoline;
using namespace tremoline::ui;
using namespace tremoline::ui::testing;
namespace fs = std::filesystem;
using Screen = ConversionViewController;

namespace {

QString scaleSuffix(QWidget* window) { return QString("_%1x").arg(window->devicePixelRatio()); }

// The program's window at its smallest size, as the test's services build it.
struct Program {
  /// `smallest` false: the size the program opens at.
  explicit Program(TestServices& services, bool smallest = true) : window(buildMainWindow(services.services())) {
    if (smallest) window->resize(window->minimumSize());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    screen = window->findChild<Screen*>("conversionScreen");
    window->showScreen("conversion");
  }
  ~Program() { delete window; }
  QWindow* handle() const { return window->windowHandle(); }
  void click(QWidget* widget) const {
    QVERIFY2(widget != nullptr, "no such control");
    QVERIFY2(widget->isVisible(), qPrintable(widget->objectName() + " is not shown"));
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, centreInWindow(widget));
  }
  void click(const QString& name) const { click(screen->window()->findChild<QWidget*>(name)); }
  bool open(const fs::path& catalog) const {
    QSignalSpy prepared(screen, &Screen::catalogPrepared);
    screen->openCatalog(QString::fromStdString(catalog.string()));
    return prepared.wait(20000) || prepared.count() > 0;
  }
  QString shot(const QString& name) const { return name + scaleSuffix(window); }
  MainWindow* window;
  Screen* screen = nullptr;
};

// The build's destinations, whose folder tree stops once it has written a third of its run until
// `released`: the run cannot end before the test has done what it does while the run goes on.
class HeldCreator final : public kit::FileBasedCatalogCreator {
 public:
  HeldCreator(std::shared_ptr<kit::CatalogCreator> inner, std::shared_ptr<std::atomic<bool>> released)
      : inner_(std::move(inner)), released_(std::move(released)) {}
  std::unique_ptr<kit::CatalogCreatorOptions> options() const override { return inner_->options(); }
  void prepare() override { inner_->prepare(); }
  bool isPrepared() const override { return inner_->isPrepared(); }
  void close() override { inner_->close(); }
  void doExport(kit::ConversionCoordinator& coordinator, kit::CatalogCreatorCompletionHandler completionHandler,
                platform::Observer<kit::CatalogCreationState> observable) override {
    auto held = std::make_shared<std::atomic<bool>>(false);
    observable.onValue = [released = released_, held, forward = std::move(observable.onValue)](
                             const kit::CatalogCreationState& state) {
      if (forward) forward(state);
      if (state.mainProgress.value_or(0) < 0.3 || held->exchange(true)) return;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!released->load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    };
    inner_->doExport(coordinator, std::move(completionHandler), std::move(observable));
  }
  void perform(const std::function<void()>& work) override { inner_->perform(work); }
  bool writesPhotosByPart() const override { return inner_->writesPhotosByPart(); }
  kit::AdjustmentConversionQuality conversionQuality(const kit::CatalogType& source,
                                                     const kit::ImageAdjustmentStack& stack) const override {
    return inner_->conversionQuality(source, stack);
  }
  std::optional<std::string> outputCatalogURL() const override { return inner_->outputCatalogURL(); }

 private:
  std::shared_ptr<kit::CatalogCreator> inner_;
  std::shared_ptr<std::atomic<bool>> released_;
};

app::DestinationTable withHeldFolders(const std::shared_ptr<std::atomic<bool>>& released) {
  auto destinations = app::builtDestinations();
  for (auto& destination : destinations) {
    if (destination.name != "folders") continue;
    destination.makeCreator = [make = destination.makeCreator,
                               released](const kit::CatalogCreatorOptions& options) -> std::shared_ptr<kit::CatalogCreator> {
      auto inner = make(options);
      if (!inner) return inner;
      return std::make_shared<HeldCreator>(std::move(inner), released);
    };
  }
  return app::DestinationTable(std::move(destinations));
}

AlertSheet* sheet(const Program& program) { return program.window->findChild<AlertSheet*>("alertSheet"); }

// Chooses the destination's tab, goes to the destination page, chooses `out` and converts.
void startRun(const Program& program, TestServices& services, const std::string& destination, const fs::path& out) {
  fs::create_directories(out);
  services.chosenFolder = QString::fromStdString(out.string());
  auto* tab = program.window->findChild<QWidget*>(QString::fromStdString("destinationTab_" + destination));
  QVERIFY(tab);
  program.click(tab);
  QCOMPARE(program.screen->catalogTypeDestination()->name, destination);
  program.click("convertButton");
  QCOMPARE(program.screen->idleState(), Screen::ConversionState::browse);
  program.click("browseDestinationButton");
  QSignalSpy ended(program.screen, &Screen::conversionEnded);
  program.click("convertButton");
  // A run that fails at once can end within the click's own events: it was started all the same.
  if (ended.count() == 0) QCOMPARE(program.screen->idleState(), Screen::ConversionState::running);
}

// Waits until the run shows the alert of `id` or ends; true for the alert.
bool waitForAlert(const Program& program, const QString& id, QSignalSpy& ended) {
  for (int i = 0; i < 400; ++i) {
    if (sheet(program)->isVisible() && sheet(program)->property("questionId").toString() == id) return true;
    if (ended.count() > 0) return false;
    QTest::qWait(50);
  }
  return false;
}

bool waitForEnd(QSignalSpy& ended) { return ended.count() > 0 || ended.wait(30000) || ended.count() > 0; }

// Services whose folder tree holds its run a third of the way until `released`.
struct HeldServices : TestServices {
  std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
  app::DestinationTable heldTable = withHeldFolders(released);
  HeldServices() { table = &heldTable; }
};

// Waits until the run is past its reading fifth, while it writes; false if it ended first or never
// got there.
bool caughtWhileWriting(const Program& program, QSignalSpy& ended) {
  auto* percent = named<QLabel>(program.screen, "mainPercentProgressLabel");
  const bool reached = QTest::qWaitFor(
      [&] { return ended.count() > 0 || QString(percent->text()).remove('%').toDouble() > 25; }, 60000);
  return reached && ended.count() == 0;
}

// The photos `count` JPEGs of smallLightroomCatalog would have, below `folder`/Photos/2019: where a
// moved disk's files are now.
fs::path movedPhotos(const fs::path& folder, int count) {
  tests::smallLightroomCatalog(folder, count);
  fs::remove_all(folder / "Catalog");
  return folder;
}

void setAutoSync(const fs::path& catalog) {
  sqlite3* db = nullptr;
  QCOMPARE(sqlite3_open(catalog.c_str(), &db), SQLITE_OK);
  QCOMPARE(sqlite3_exec(db,
                        "INSERT INTO Adobe_variablesTable (id_global, name, type, value) "
                        "VALUES ('AUTO-SYNC', 'ozAutoSyncEnabled', '', 1)",
                        nullptr, nullptr, nullptr),
           SQLITE_OK);
  sqlite3_close(db);
}

QStringList buttonTitles(AlertSheet* alert) {
  QStringList titles;
  for (auto* button : alert->findChildren<QPushButton*>()) {
    if (button->objectName().startsWith("alertButton_")) titles << button->text();
  }
  titles.sort();
  return titles;
}

}  // namespace

class ConversionStatesTest : public QObject {
  Q_OBJECT
  // A copy of Capture One's folder without its data: the installation whose alert is asked about.
  QTemporaryDir captureOne_;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(captureOne_.isValid());
    // Read once per process, on first use: before any window is made.
    setenv("TREMOLINE_CAPTUREONE_APP", captureOne_.path().toUtf8().constData(), 1);
  }

  void theOptionsAndEveryTabFitTheSmallestWindow() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 2)));
    auto* bar = program.window->findChild<DestinationTabBar*>("convertToTabContainerView");
    QVERIFY(bar);
    int shownTabs = 0;
    for (const auto& destination : app::DestinationTable::shared().destinations()) {
      auto* tab = bar->tab(destination.name);
      QVERIFY(tab);
      if (!tab->isVisible()) continue;
      ++shownTabs;
      // Every tab lies whole inside the window, the last one too.
      const QRect at(tab->mapTo(program.window, QPoint(0, 0)), tab->size());
      QVERIFY2(program.window->rect().contains(at), destination.name.c_str());
      program.click(tab);
      QVERIFY(tab->isChecked());
      const auto* cursor = bar->findChild<QWidget*>("lineTabCursor");
      QVERIFY(cursor->isVisible());
      QCOMPARE(cursor->geometry().left(), tab->geometry().left());
      QCOMPARE(cursor->width(), tab->width());
    }
    QCOMPARE(shownTabs, int(app::DestinationTable::shared().destinations().size()) - 1);
    QVERIFY2(bar->look() != DestinationTabBar::Look::wide, "the smallest window has no room for wide tabs");
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_options"));
    // A wide window gives the tabs their full width, spaced as the window allows.
    program.window->resize(1900, 900);
    QTest::qWait(50);
    if (program.window->width() >= 1500) QCOMPARE(bar->look(), DestinationTabBar::Look::wide);
    // Between the smallest and the widest window the screen takes, no tab and no option is cut,
    // whichever tab is chosen: each width changes how the tabs share the row.
    const int widest = program.window->windowHandle()->screen()->availableGeometry().width();
    for (const int width : {program.window->minimumWidth(), 1024, 1180, 1280, 1366, 1440, widest}) {
      if (width > widest || width < program.window->minimumWidth()) continue;
      program.window->resize(width, program.window->minimumHeight());
      QTest::qWait(50);
      for (const auto& destination : app::DestinationTable::shared().destinations()) {
        auto* tab = bar->tab(destination.name);
        if (!tab->isVisible()) continue;
        program.click(tab);
        QVERIFY(tab->isChecked());
        const QStringList problems = layoutProblems(program.window);
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QString("%1 points wide, %2 chosen:\n%3")
                                .arg(width)
                                .arg(QString::fromStdString(destination.name), problems.join("\n"))));
      }
      if (width == 1280) TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_options_1280"));
    }
    // The keyboard reaches the tabs, and the focused one is in view.
    program.window->resize(program.window->minimumSize());
    QTest::qWait(50);
    bar->tab("folders")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(program.window, Qt::Key_Tab);
    TREMOLINE_CHECK_LAYOUT(program.window);
  }

  // At the size the program opens at, a pane scrolls only when it is itself taller than its place:
  // a short pane shows no scroll bar because another destination's pane is long.
  void aPaneScrollsOnlyWhenItIsTallerThanItsPlace() {
    TestServices services;
    Program program(services, false);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 2)));
    auto* scroll = program.window->findChild<QScrollArea*>("catalogSettingsScrollView");
    QVERIFY(scroll);
    int shortPanes = 0;
    const QSize opened = program.window->size();
    // At the size the program opens at, then in the smallest window, where long panes do scroll.
    for (const QSize size : {opened, program.window->minimumSize()}) {
      program.window->resize(size);
      QTest::qWait(50);
      for (const auto& destination : app::DestinationTable::shared().destinations()) {
        auto* tab = program.window->findChild<QWidget*>(QString::fromStdString("destinationTab_" + destination.name));
        if (tab == nullptr || !tab->isVisible()) continue;
        program.click(tab);
        QTest::qWait(20);
        auto* pane = program.screen->currentSettingsViewController();
        QVERIFY(pane);
        const int width = scroll->viewport()->width();
        const int needed = pane->hasHeightForWidth() ? pane->heightForWidth(width) : pane->minimumSizeHint().height();
        const int room = scroll->height();
        const bool bar = scroll->verticalScrollBar()->isVisible();
        QVERIFY2(bar == (needed > room), qPrintable(QString("%1: %2 needed, %3 of room, scroll bar %4")
                                                        .arg(QString::fromStdString(destination.name))
                                                        .arg(needed)
                                                        .arg(room)
                                                        .arg(bar ? "shown" : "hidden")));
        if (!bar && size == opened) ++shortPanes;
        if (bar && size != opened) {
          // What lies below is reached with the wheel.
          turnWheel(scroll->viewport(), -3);
          QVERIFY(scroll->verticalScrollBar()->value() > 0);
        }
        if (destination.name == "folders" && size == opened)
          TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_options_default_size"));
      }
    }
    QVERIFY(shortPanes > 0);
    // The destination page, a few lines at the top, never scrolls at the size the program opens at.
    program.window->resize(opened);
    QTest::qWait(50);
    program.click("convertButton");
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::browse);
    QTest::qWait(20);
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_destination_default_size"));
  }

  void aCaptureOneInstallationThatCannotBeReadIsAskedAbout() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 1)));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "captureone", services.home() / "out");
    QVERIFY(waitForAlert(program, "captureone-calibration", ended));
    QCOMPARE(sheet(program)->title(), QString("Capture One's calibration data cannot be read"));
    QVERIFY2(sheet(program)->message().endsWith(
                 "The catalog can be converted, but without Capture One's own film curves and camera profiles."),
             qPrintable(sheet(program)->message()));
    QCOMPARE(sheet(program)->style(), AlertSheet::Style::critical);
    QCOMPARE(buttonTitles(sheet(program)), (QStringList{"Cancel", "Continue"}));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_captureone-calibration"));
    // Escape is the Cancel of the alert: the run stops, nothing is left.
    QTest::keyClick(program.window->focusWidget(), Qt::Key_Escape);
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::idle);
    QCOMPARE(program.screen->currentBottomViewType(), Screen::BottomViewType::BottomViewOptions);
  }

  // The offline volume of a copying run: the alert lists it with its masters, "Locate…" takes the
  // folder that holds them now, and the run checks again, finds them and converts everything. The
  // next run of the catalog finds them without asking.
  void anOfflineVolumeIsLocatedAndKeptForTheNextRun() {
    TestServices services;
    Program program(services);
    const auto catalog = tests::smallLightroomCatalog(services.home(), 2, "/Volumes/Travel Disk/Photos/");
    QVERIFY(program.open(catalog));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForAlert(program, "volumes-offline", ended));
    auto* alert = sheet(program);
    QCOMPARE(alert->title(), QString("Missing Volumes"));
    QCOMPARE(alert->message(),
             QString("Some volumes cannot be accessed:\n \u2022 Travel Disk (2 masters)\n\nTremoline won't be able to "
                     "copy the master files from those volumes and will treat them as referenced files by maintaining "
                     "the link to their current (offline) location. All other masters that are on online volumes "
                     "will be copied properly.\nIf you wish to ensure that those masters get copied as well, please "
                     "Cancel the current conversion and mount those volumes before retrying."));
    QCOMPARE(buttonTitles(alert), (QStringList{"Cancel", "Convert Anyway"}));
    auto* locate = alert->findChild<QPushButton*>("alertRowAction_0");
    QVERIFY(locate);
    QCOMPARE(locate->text(), QString("Locate…"));
    QCOMPARE(alert->findChild<QLabel*>("alertRowText_0")->text(), QString("Travel Disk (2 masters)"));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_volumes-offline"));
    // The chooser is cancelled first: the alert stays as it was.
    services.folderAnswers = {QString()};
    program.click(locate);
    QVERIFY(alert->isVisible());
    QCOMPARE(services.folderTitles.last(), QString("Where are the masters of the volume Travel Disk now?"));
    const auto moved = movedPhotos(services.home() / "Travel Disk copy", 2);
    services.folderAnswers = {QString::fromStdString(moved.string())};
    program.click(locate);
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
    const auto& report = program.screen->lastReport();
    QVERIFY(report && report->result);
    QCOMPARE(report->result->masterCount().actual, std::int64_t(2));
    QCOMPARE(services.located->catalog(catalog.string()).volumes.at("Travel Disk"),
             kit::standardizedPath(moved.string()));
    // One export folder: the run checked again in the folder it had made.
    int exports = 0;
    for (const auto& entry : fs::directory_iterator(services.home() / "out")) exports += entry.is_directory();
    QCOMPARE(exports, 1);
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_finished_after_locate"));

    // The next launch, the same catalog: no alert, the masters are found where they were located.
    TestServices again;
    again.located = std::make_shared<app::LocatedFolders>(services.located->path());
    Program second(again);
    QVERIFY(second.open(catalog));
    QSignalSpy secondEnded(second.screen, &Screen::conversionEnded);
    startRun(second, again, "folders", again.home() / "out");
    QVERIFY(!waitForAlert(second, "volumes-offline", secondEnded));
    QVERIFY(waitForEnd(secondEnded));
    QCOMPARE(second.screen->lastReport()->result->masterCount().actual, std::int64_t(2));
  }

  void aMissingMasterFolderIsLocated() {
    // The row's button pressed by the keyboard, with Space or with Return: Return presses the button
    // that has the focus, not the alert's default one.
    for (const auto key : {Qt::Key_Space, Qt::Key_Return}) {
      TestServices services;
      Program program(services);
      const auto catalog = tests::smallLightroomCatalog(services.home(), 2, "/Users/anna/Pictures/");
      QVERIFY(program.open(catalog));
      QSignalSpy ended(program.screen, &Screen::conversionEnded);
      startRun(program, services, "folders", services.home() / "out");
      QVERIFY(waitForAlert(program, "missing-root-folders", ended));
      auto* alert = sheet(program);
      QCOMPARE(alert->title(), QString("Master folders not found"));
      QCOMPARE(alert->message(),
               QString("1 master folders of the Adobe Lightroom Classic catalog cannot be found. The masters in "
                       "them cannot be copied and stay referenced where they were."));
      QCOMPARE(alert->style(), AlertSheet::Style::warning);
      QCOMPARE(buttonTitles(alert), (QStringList{"Cancel", "Continue"}));
      QCOMPARE(alert->findChild<QLabel*>("alertRowText_0")->text(), QString("/Users/anna/Pictures"));
      if (key == Qt::Key_Space) TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_missing-root-folders"));
      const auto moved = movedPhotos(services.home() / "Pictures copy", 2) / "Photos";
      services.folderAnswers = {QString::fromStdString(moved.string())};
      // The keyboard reaches the row's button: Tab goes round the alert's own controls only.
      auto* locate = alert->findChild<QPushButton*>("alertRowAction_0");
      for (int i = 0; i < 4 && !locate->hasFocus(); ++i) QTest::keyClick(program.window->focusWidget(), Qt::Key_Tab);
      QVERIFY(locate->hasFocus());
      TREMOLINE_CHECK_LAYOUT(program.window);
      QTest::keyClick(locate, key);
      QVERIFY(waitForEnd(ended));
      QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
      QCOMPARE(program.screen->lastReport()->result->masterCount().actual, std::int64_t(2));
      QCOMPARE(services.located->catalog(catalog.string()).folders.size(), std::size_t(1));
    }
  }

  // Into destinations that can do without the offline masters, and into ones that keep them linked.
  void theOtherVolumeAlertsSayWhatBecomesOfTheOfflineMasters() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 2, "/Volumes/Travel Disk/Photos/")));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "luminar4", services.home() / "out");
    QVERIFY(waitForAlert(program, "volumes-offline", ended));
    QCOMPARE(sheet(program)->title(), QString("Some volumes are offline"));
    QVERIFY(sheet(program)->message().endsWith("next to each offline volume name."));
    QCOMPARE(buttonTitles(sheet(program)), (QStringList{"Cancel", "Proceed and Ignore Offline Masters"}));
    QVERIFY(sheet(program)->findChild<QPushButton*>("alertRowAction_0"));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_volumes-required"));
    program.click(sheet(program)->findChild<QPushButton*>("alertButton_cancel"));
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::idle);

    // Capture One asks as Luminar does, but keeps the masters where they lie, shown as offline.
    ended.clear();
    startRun(program, services, "captureone", services.home() / "out-captureone");
    // The test's Capture One installation has no calibration data: the run goes on without it.
    QVERIFY(waitForAlert(program, "captureone-calibration", ended));
    program.click(sheet(program)->findChild<QPushButton*>("alertButton_continue"));
    QVERIFY(waitForAlert(program, "volumes-offline", ended));
    QCOMPARE(sheet(program)->title(), QString("Missing Volumes"));
    QVERIFY2(sheet(program)->message().endsWith("Tremoline will maintain the link to those referenced files."),
             qPrintable(sheet(program)->message()));
    QCOMPARE(sheet(program)->style(), AlertSheet::Style::informational);
    QCOMPARE(buttonTitles(sheet(program)), (QStringList{"Cancel", "Proceed"}));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_volumes-kept-offline"));
    program.click(sheet(program)->findChild<QPushButton*>("alertButton_cancel"));
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::idle);

    // Into Apple Photos without copying: the links stay, the run may proceed safely.
    ended.clear();
    auto* tab = program.window->findChild<QWidget*>("destinationTab_photos");
    program.click(tab);
    auto* copy = qobject_cast<QCheckBox*>(program.screen->settingsPane("photos")->control("copy"));
    QVERIFY(copy);
    if (copy->isChecked()) {
      auto* scroll = program.window->findChild<QScrollArea*>("catalogSettingsScrollView");
      scroll->ensureWidgetVisible(copy);
      // On its box: the rest of the row is no part of the check box.
      QTest::mouseClick(program.handle(), Qt::LeftButton, Qt::NoModifier,
                        copy->mapTo(program.window, QPoint(8, copy->height() / 2)));
    }
    QVERIFY(!copy->isChecked());
    startRun(program, services, "photos", services.home() / "out-photos");
    QVERIFY(waitForAlert(program, "volumes-offline", ended));
    QCOMPARE(sheet(program)->title(), QString("Missing Volumes"));
    QVERIFY(sheet(program)->message().endsWith("Tremoline will maintain the link to those referenced files."));
    QCOMPARE(sheet(program)->style(), AlertSheet::Style::informational);
    QCOMPARE(buttonTitles(sheet(program)), (QStringList{"Cancel", "Proceed"}));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_volumes-linked"));
    QTest::keyClick(program.window->focusWidget(), Qt::Key_Escape);
    QVERIFY(waitForEnd(ended));
  }

  void anApplePhotosSourceIsAskedAboutFirst() {
    TestServices services;
    Program program(services);
    const auto library = tremoline::testing::buildPhotosSampleLibrary(
        services.home(), tremoline::testing::currentPhotosGenerations().back());
    QVERIFY(program.open(library.package));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForAlert(program, "photos-source", ended));
    QCOMPARE(sheet(program)->title(), QString("Converting an Apple Photos library"));
    QCOMPARE(buttonTitles(sheet(program)), (QStringList{"Cancel", "Continue"}));
    QCOMPARE(sheet(program)->style(), AlertSheet::Style::critical);
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_photos-source"));
    program.click(sheet(program)->findChild<QPushButton*>("alertButton_cancel"));
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->currentBottomViewType(), Screen::BottomViewType::BottomViewOptions);
    QCOMPARE(named<ElidedLabel>(program.screen, "mainProgressLabel")->fullText(),
             QString("The conversion was cancelled; what it wrote was removed."));
  }

  void anIViewCatalogIsAskedAbout() {
    TestServices services;
    Program program(services);
    const auto catalog = services.home() / "catalogs" / "Shoot.ivc";
    fs::create_directories(catalog.parent_path());
    tremoline::testing::iview::write(
        catalog, tremoline::testing::iview::build(
                     tremoline::testing::iview::standardCatalog(true, tremoline::testing::iview::fakeJpeg())));
    QVERIFY(program.open(catalog));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForAlert(program, "iview-source", ended));
    QCOMPARE(sheet(program)->title(), QString("Converting an iView MediaPro catalog"));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_iview-source"));
    // Return presses the default button, Continue.
    QTest::keyClick(program.window->focusWidget(), Qt::Key_Return);
    // The run goes on to its end.
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
  }

  void thePreviewAlertsFollowTheSourceAndTheRule() {
    TestServices services;
    Program program(services);
    // A Lightroom catalog keeps previews: importing every one of them is asked about.
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 1)));
    program.click(program.window->findChild<QWidget*>("destinationTab_folders"));
    auto* previews = qobject_cast<QComboBox*>(program.screen->settingsPane("folders")->control("previews"));
    QVERIFY(pickInPopUp(previews, "always"));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForAlert(program, "previews-all", ended));
    QCOMPARE(sheet(program)->title(), QString("Every preview will be imported"));
    QCOMPARE(buttonTitles(sheet(program)), (QStringList{"Continue", "Review Options"}));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_previews-all"));
    // Reviewing the options stops the run and brings the settings back.
    program.click(sheet(program)->findChild<QPushButton*>("alertButton_review-options"));
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->currentSettingsViewController(), program.screen->settingsPane("folders"));

    // A takeout keeps none.
    QVERIFY(program.open(tremoline::testing::writeTakeoutExport(services.home() / "Takeout")));
    program.click(program.window->findChild<QWidget*>("destinationTab_folders"));
    ended.clear();
    if (previews->currentData().toString() != "always") QVERIFY(pickInPopUp(previews, "always"));
    startRun(program, services, "folders", services.home() / "out-takeout");
    QVERIFY(waitForAlert(program, "no-previews", ended));
    QCOMPARE(sheet(program)->title(), QString("The catalog has no previews"));
    QCOMPARE(buttonTitles(sheet(program)), (QStringList{"Abort", "Continue"}));
    QCOMPARE(sheet(program)->style(), AlertSheet::Style::warning);
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_no-previews"));
    program.click(sheet(program)->findChild<QPushButton*>("alertButton_abort"));
    QVERIFY(waitForEnd(ended));
  }

  void aSynchronisedCatalogIsAskedAboutItsCloudMastersAndStreams() {
    TestServices services;
    Program program(services);
    const auto catalog = tests::smallLightroomCatalog(services.home(), 1);
    setAutoSync(catalog);
    QVERIFY(program.open(catalog));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "luminar4", services.home() / "out");
    QVERIFY(waitForAlert(program, "masters-synced", ended));
    QCOMPARE(sheet(program)->title(), QString("Some masters are still in the cloud"));
    QCOMPARE(buttonTitles(sheet(program)), (QStringList{"Abort", "Continue"}));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_masters-synced"));
    program.click(sheet(program)->findChild<QPushButton*>("alertButton_continue"));
    QVERIFY(waitForAlert(program, "photo-streams", ended));
    QCOMPARE(sheet(program)->title(), QString("Photos of shared photo streams"));
    QCOMPARE(buttonTitles(sheet(program)), (QStringList{"Abort", "Ignore Photo Streams", "Process Photo Streams"}));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_alert_photo-streams"));
    program.click(sheet(program)->findChild<QPushButton*>("alertButton_abort"));
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::idle);
  }

  // A run seen while it writes: its progress page, then a cancel that empties its folder. The run
  // cannot end before the cancel: its writer waits for it a third of the way.
  void theProgressShowsAndACancelStopsAndCleansUp() {
    HeldServices services;
    Program program(services);
    // Declared after the program, so that a failed check lets the run end before the window goes.
    const auto release = qScopeGuard([&] { *services.released = true; });
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 400)));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    const auto out = services.home() / "out";
    startRun(program, services, "folders", out);
    // Caught while it writes: past the reading fifth.
    QVERIFY2(caughtWhileWriting(program, ended), "the run ended before its progress could be seen");
    QCOMPARE(program.screen->currentBottomViewType(), Screen::BottomViewType::BottomViewProgress);
    QVERIFY(shown(program.screen, "mainProgressView"));
    QCOMPARE(named<QPushButton>(program.screen, "convertButton")->text(), QString("Cancel"));
    QCOMPARE(named<QPushButton>(program.screen, "convertButton")->toolTip(),
             QString("Cancel the conversion of the selected library"));
    // The way back to the catalogs is greyed out while the run goes on, and a click on it does nothing.
    auto* back = named<QPushButton>(program.screen, "topBarBackButton");
    QVERIFY(shown(program.screen, "topBarBackButton"));
    QVERIFY(!back->isEnabled());
    program.click(back);
    QCOMPARE(program.window->currentScreenName(), QString("conversion"));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::running);
    const QImage progress = grabScreen(program.window, program.shot("states_progress"));
    QVERIFY(!progress.isNull());
    QVERIFY(pixelsOffBackground(progress) > progress.width() * progress.height() / 200);
    program.click("convertButton");
    QCOMPARE(named<QPushButton>(program.screen, "convertButton")->text(), QString("Cancelling…"));
    QVERIFY(back->isEnabled());
    const QStringList problems = layoutProblems(program.window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    QCOMPARE(ended.count(), 0);
    *services.released = true;
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::idle);
    QCOMPARE(named<QLabel>(program.screen, "mainPercentProgressLabel")->text(), QString("0%"));
    QCOMPARE(named<QPushButton>(program.screen, "convertButton")->text(), QString("Browse"));
    for (const auto& entry : fs::recursive_directory_iterator(out))
      QVERIFY2(entry.is_directory(), entry.path().c_str());
    QVERIFY(services.history->events().empty());
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_cancelled"));
  }

  // The way back is open while a run cancels: a catalog chosen from the browser then is opened once
  // the cancel is done, not forgotten, and the status says it will be.
  void aCatalogChosenWhileCancellingOpensOnceTheCancelIsDone() {
    HeldServices services;
    Program program(services);
    const auto release = qScopeGuard([&] { *services.released = true; });
    const auto other = tests::smallLightroomCatalog(services.home() / "Other", 1);
    services.chosenCatalog = QString::fromStdString(other.string());
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 400)));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    const auto out = services.home() / "out";
    startRun(program, services, "folders", out);
    QVERIFY2(caughtWhileWriting(program, ended), "the run ended before it could be cancelled");
    program.click("convertButton");
    QCOMPARE(named<QPushButton>(program.screen, "convertButton")->text(), QString("Cancelling…"));
    program.click("topBarBackButton");
    QCOMPARE(program.window->currentScreenName(), QString("browser"));
    auto* browser = program.window->findChild<QWidget*>("browserScreen");
    QVERIFY(browser);
    program.click(browser->findChild<QPushButton*>("openCatalogButton"));
    QCOMPARE(services.catalogChooserStarts.size(), qsizetype(1));
    // Back on the conversion screen, which is still stopping the run and says what comes next.
    QCOMPARE(program.window->currentScreenName(), QString("conversion"));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::running);
    auto* status = named<ElidedLabel>(program.screen, "mainProgressLabel");
    QCOMPARE(status->fullText(), QString("Cancelling; Catalog opens once the cancel is done"));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_cancelling_then_open"));
    QSignalSpy prepared(program.screen, &Screen::catalogPrepared);
    *services.released = true;
    QVERIFY(waitForEnd(ended));
    QVERIFY(prepared.count() > 0 || prepared.wait(20000));
    const QString where = named<ElidedLabel>(program.screen, "topBarVolumeName")->fullText();
    QVERIFY2(where.endsWith(QDir::toNativeSeparators(QString::fromStdString(other.parent_path().string()))),
             qPrintable(where));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::idle);
    QVERIFY(program.screen->isPrepared());
    // The cancelled run was cleaned up all the same.
    for (const auto& entry : fs::recursive_directory_iterator(out))
      QVERIFY2(entry.is_directory(), entry.path().c_str());
    QVERIFY(services.alerts.isEmpty());
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_opened_after_cancel"));
  }

  // A folder typed into a pane as a photographer writes it, "~/Styles", is the one in the home
  // folder: the styles made from the presets arrive there, not in a folder named "~".
  void aFolderTypedFromTheHomeFolderIsTheHomeFoldersOwn() {
    TestServices services;
    const QByteArray home = qgetenv("HOME");
    const auto restore = qScopeGuard([&] { qputenv("HOME", home); });
    qputenv("HOME", QByteArray::fromStdString(services.home().string()));
    Program program(services, false);
    const auto source = kit::testing::buildPresetLightroomCatalog(services.home() / "Presets");
    QVERIFY(program.open(source.catalog));
    program.click("destinationTab_captureone");
    auto* pane = program.screen->findChild<QWidget*>("captureoneSettingsPane");
    QVERIFY(pane);
    QVERIFY(pickInPopUp(pane->findChild<QComboBox*>("option_presets"), "apply"));
    for (const auto& [id, typed] : {std::pair<QString, QString>{"option_styles-folder", "~/Styles"},
                                    {"option_lightroom-presets", QString::fromStdString(source.presets)}}) {
      auto* field = pane->findChild<QLineEdit*>(id);
      QVERIFY(field && scrollIntoView(field));
      QVERIFY(typeInto(field, typed));
    }
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "captureone", services.home() / "out");
    for (int i = 0; i < 600 && ended.count() == 0; ++i) {
      if (sheet(program)->isVisible()) QVERIFY(answerToGoOn(sheet(program)));
      QTest::qWait(50);
    }
    QVERIFY(program.screen->lastReport() && program.screen->lastReport()->writtenPath);
    const auto styles = services.home() / "Styles" / "Migrated By Tremoline";
    QVERIFY2(fs::is_directory(styles), styles.c_str());
    QVERIFY(!fs::exists(fs::current_path() / "~"));
  }

  // A name typed for one catalog names that catalog's conversion only: the next catalog opened is
  // named after itself again, in every destination's pane.
  void aNameTypedForOneCatalogIsNotGivenToTheNext() {
    TestServices services;
    Program program(services, false);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home() / "Wedding", 2)));
    for (const char* destination : {"folders", "captureone"}) {
      program.click(QString("destinationTab_") + destination);
      QLineEdit* name = nullptr;
      for (auto* field : program.screen->findChildren<QLineEdit*>("option_name")) {
        if (field->isVisible()) name = field;
      }
      QVERIFY(name && name->isVisible());
      QVERIFY(typeInto(name, "Wedding final"));
    }
    const auto other = tests::smallLightroomCatalog(services.home() / "Holiday", 2);
    const auto renamed = other.parent_path() / "Holiday.lrcat";
    fs::rename(other, renamed);
    QVERIFY(program.open(renamed));
    for (auto* field : program.screen->findChildren<QLineEdit*>("option_name")) QVERIFY(field->text().isEmpty());
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_next_catalog_named_after_itself"));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForEnd(ended));
    QVERIFY(program.screen->lastReport() && program.screen->lastReport()->writtenPath);
    QCOMPARE(fs::path(*program.screen->lastReport()->writtenPath).filename().string(), std::string("Holiday"));
  }

  // The keyboard alone takes a catalog to its destination: Tab reaches each button and Return
  // presses the one that has the focus, as Space does.
  void returnPressesTheFocusedButton() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home() / "Keys", 2)));
    const auto out = services.home() / "out";
    fs::create_directories(out);
    services.chosenFolder = QString::fromStdString(out.string());
    const auto tabTo = [&](const QString& name) {
      auto* target = program.window->findChild<QWidget*>(name);
      for (int i = 0; i < 40 && target && !target->hasFocus(); ++i) {
        QTest::keyClick(program.window->focusWidget() ? program.window->focusWidget() : program.window, Qt::Key_Tab);
      }
      return target != nullptr && target->hasFocus();
    };
    // Another destination and back, each by its tab.
    for (const char* destination : {"captureone", "folders"}) {
      QVERIFY(tabTo(QString("destinationTab_") + destination));
      QTest::keyClick(program.window->focusWidget(), Qt::Key_Return);
      QCOMPARE(program.screen->catalogTypeDestination()->name, std::string(destination));
    }
    QVERIFY(tabTo("convertButton"));
    QTest::keyClick(program.window->focusWidget(), Qt::Key_Return);
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::browse);
    QVERIFY(tabTo("browseDestinationButton"));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_keyboard_destination"));
    QTest::keyClick(program.window->focusWidget(), Qt::Key_Return);
    QVERIFY(named<QPushButton>(program.screen, "convertButton")->isEnabled());
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    QVERIFY(tabTo("convertButton"));
    QTest::keyClick(program.window->focusWidget(), Qt::Key_Enter);
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
    QVERIFY(program.screen->lastReport() && program.screen->lastReport()->writtenPath);
    QVERIFY(fs::exists(*program.screen->lastReport()->writtenPath));
  }

  // While a run goes on, the menu cannot take the window away from it: "Open Catalog…" and the
  // history are greyed out, in the menu and for their keys, and come back once the run has ended.
  void theMenuCannotLeaveARunningConversion() {
    HeldServices services;
    Program program(services);
    const auto release = qScopeGuard([&] { *services.released = true; });
    const auto other = tests::smallLightroomCatalog(services.home() / "Other", 1);
    services.chosenCatalog = QString::fromStdString(other.string());
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 400)));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY2(caughtWhileWriting(program, ended), "the run ended before the menu could be tried");
    auto* open = program.window->findChild<QAction*>("openCatalogAction");
    auto* history = program.window->findChild<QAction*>("historyAction");
    QVERIFY(open && history);
    // The keys do nothing: no chooser, no other screen.
    QTest::keyClick(program.window, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(program.window, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(program.window->currentScreenName(), QString("conversion"));
    QVERIFY(services.catalogChooserStarts.isEmpty());
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::running);
    // The File menu, opened with a click, shows both greyed out.
    auto* bar = program.window->menuBar();
    QMenu* file = nullptr;
    for (auto* action : bar->actions()) {
      if (action->menu() != nullptr && action->menu()->actions().contains(open)) file = action->menu();
    }
    QVERIFY(file);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file->menuAction()).center());
    QTRY_VERIFY(file->isVisible());
    QVERIFY(!open->isEnabled());
    QVERIFY(!history->isEnabled());
    const QImage menu = grabScreen(file, program.shot("states_progress_file_menu"));
    QVERIFY(!menu.isNull());
    // A click on the greyed item leaves the menu open and runs nothing.
    QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier, file->actionGeometry(open).center());
    QVERIFY(services.catalogChooserStarts.isEmpty());
    QTest::keyClick(file, Qt::Key_Escape);
    QTRY_VERIFY(!file->isVisible());
    // A cancel ends the run: both are usable again, and the key opens the chooser.
    program.click("convertButton");
    *services.released = true;
    QVERIFY(waitForEnd(ended));
    QVERIFY(open->isEnabled());
    QVERIFY(history->isEnabled());
    QTest::keyClick(program.window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(services.catalogChooserStarts.size(), qsizetype(1));
  }

  // A cancel whose clean-up cannot remove all the run wrote says what is left, never that it was
  // removed.
  void aCancelThatCannotCleanUpSaysWhatIsLeft() {
    HeldServices services;
    Program program(services);
    const auto release = qScopeGuard([&] { *services.released = true; });
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home(), 400)));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    const auto out = services.home() / "out";
    startRun(program, services, "folders", out);
    QVERIFY2(caughtWhileWriting(program, ended), "the run ended before it could be cancelled");
    // The tree being written can no longer be emptied: what goes on being made in it can, but not
    // be taken away (append-only, as root ignores permissions).
    fs::path held;
    for (const auto& entry : fs::recursive_directory_iterator(out))
      if (entry.is_directory() && entry.path().parent_path() != out) {
        held = entry.path();
        break;
      }
    QVERIFY(!held.empty());
    std::optional<tests::PinnedFolder> pinned;
    pinned.emplace(held, FS_APPEND_FL);
    if (!pinned->pinned()) {
      *services.released = true;
      QVERIFY(waitForEnd(ended));
      QSKIP("a folder cannot be made append-only here");
    }
    program.click("convertButton");
    *services.released = true;
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::idle);
    const QString status = named<ElidedLabel>(program.screen, "mainProgressLabel")->fullText();
    QVERIFY2(!status.contains("was removed"), qPrintable(status));
    QVERIFY2(status.contains("could not all be removed"), qPrintable(status));
    // What is left is named by a path that is there.
    bool named = false;
    for (fs::path path = held; !named && path != out && path.has_relative_path(); path = path.parent_path())
      named = status.contains(QString::fromStdString(path.string())) && fs::exists(path);
    QVERIFY2(named, qPrintable(status));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_cancelled_left"));
    pinned.reset();
  }

  // The three endings: everything converted, some of it, and a run that fails.
  void theResultOfACompleteAPartialAndAFailedRun() {
    TestServices services;
    Program program(services);
    const auto complete = tests::smallLightroomCatalog(services.home() / "complete", 2);
    QVERIFY(program.open(complete));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
    const auto verdict = app::runVerdict(*program.screen->lastReport());
    QCOMPARE(named<QLabel>(program.screen, "staticTextConvertedStepSuccessfullyConvertedInto")->text(),
             verdict.outcome == app::RunOutcome::complete ? QString("Successfully converted into File System")
                                                          : QString("Partly converted into File System"));
    QCOMPARE(named<QPushButton>(program.screen, "convertButton")->text(), QString("Done"));
    QCOMPARE(named<QPushButton>(program.screen, "convertButton")->toolTip(),
             QString("Want to convert another library? It's this way."));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_result_complete"));
    // The result's rows are reached with the wheel.
    auto* table = named<QTableWidget>(program.screen, "catalogCreatorResultTableView");
    if (table->isVisible() && table->verticalScrollBar()->maximum() > 0) {
      turnWheel(table->viewport(), -2);
      QVERIFY(table->verticalScrollBar()->value() > 0);
    }

    // One of the photos has gone: the run completes with it listed as not converted.
    const auto partial = tests::smallLightroomCatalog(services.home() / "partial", 3);
    fs::remove(services.home() / "partial" / "Photos" / "2019" / "IMG_1001.jpg");
    QVERIFY(program.open(partial));
    ended.clear();
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
    QCOMPARE(app::runVerdict(*program.screen->lastReport()).outcome, app::RunOutcome::incomplete);
    QCOMPARE(named<QLabel>(program.screen, "staticTextConvertedStepSuccessfullyConvertedInto")->text(),
             QString("Partly converted into File System"));
    // The status line tells it as the history does, not as a completed conversion.
    auto* status = named<ElidedLabel>(program.screen, "mainProgressLabel");
    QCOMPARE(status->fullText(), QString("Converted with items left out"));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_result_partial"));

    // Nothing reachable: converted anyway, nothing arrives, and the screen says so.
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home() / "offline", 2, "/Volumes/Gone/Photos/")));
    ended.clear();
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForAlert(program, "volumes-offline", ended));
    program.click(sheet(program)->findChild<QPushButton*>("alertButton_convert-anyway"));
    QVERIFY(waitForEnd(ended));
    QCOMPARE(named<QLabel>(program.screen, "staticTextConvertedStepSuccessfullyConvertedInto")->text(),
             QString("Nothing was converted into File System"));
    QCOMPARE(status->fullText(), QString("Nothing could be converted"));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_result_nothing"));

    // The catalog goes between its summary and its run: the run fails, and says why.
    const auto vanishing = tests::smallLightroomCatalog(services.home() / "vanishing", 1);
    QVERIFY(program.open(vanishing));
    fs::remove_all(vanishing.parent_path());
    ended.clear();
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->currentBottomViewType(), Screen::BottomViewType::BottomViewError);
    QCOMPARE(named<QLabel>(program.screen, "errorMessage")->text(), QString("The conversion cannot start"));
    QVERIFY(named<QLabel>(program.screen, "errorDetail")->text().contains("Catalog.lrcat"));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_result_failed"));
    program.click("backButtonIfError");
    QCOMPARE(program.screen->currentBottomViewType(), Screen::BottomViewType::BottomViewOptions);
  }

  // The disk fills at the second copy: the run takes away what it wrote, and the page says so
  // rather than pointing at files and logs that are gone.
  void aRunThatFillsTheDiskSaysWhatItTookAway() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home() / "full", 3)));
    int copies = 0;
    kit::setCopyFaultForTesting([&copies](const std::string&) { return ++copies >= 2 ? ENOSPC : 0; });
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    const auto out = services.home() / "out";
    startRun(program, services, "folders", out);
    const bool finished = waitForEnd(ended);
    kit::setCopyFaultForTesting({});
    QVERIFY(finished);
    QVERIFY(copies >= 2);
    QCOMPARE(program.screen->currentBottomViewType(), Screen::BottomViewType::BottomViewError);
    const QString detail = named<QLabel>(program.screen, "errorDetail")->text();
    QVERIFY2(detail.contains("no space left on "), qPrintable(detail));
    QVERIFY2(detail.contains("was removed"), qPrintable(detail));
    QVERIFY2(!detail.contains("stays in the destination"), qPrintable(detail));
    QCOMPARE(named<QLabel>(program.screen, "errorMessage")->text(), QString("The conversion failed"));
    // It began and wrote before the disk filled: the notification says it failed.
    const auto* notifications = program.window->findChild<NotificationService*>();
    QVERIFY(notifications != nullptr);
    const QString notified = notifications->lastLine();
    QVERIFY2(notified.startsWith("The conversion into ") && notified.section(" — ", 0, 0).endsWith(" failed"),
             qPrintable(notified));
    std::error_code ec;
    QVERIFY(!fs::exists(out, ec) || fs::is_empty(out, ec));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_result_disk_full"));
    program.click("backButtonIfError");
    QCOMPARE(program.screen->currentBottomViewType(), Screen::BottomViewType::BottomViewOptions);
  }

  // A destination folder chosen inside the catalog's own folder: the run is refused, says why and
  // where, and the catalog's folder is left exactly as it was.
  void aDestinationInsideTheCatalogsFolderIsRefusedAndLeavesItAlone() {
    TestServices services;
    Program program(services);
    const auto catalog = tests::smallLightroomCatalog(services.home() / "Library", 2);
    QVERIFY(program.open(catalog));
    const auto before = tremoline::testing::treeListing(catalog.parent_path());
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", catalog.parent_path());
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->currentBottomViewType(), Screen::BottomViewType::BottomViewError);
    QVERIFY2(named<QLabel>(program.screen, "errorDetail")
                 ->text()
                 .contains(QString::fromStdString(catalog.parent_path().string())),
             qPrintable(named<QLabel>(program.screen, "errorDetail")->text()));
    // Said of the folder the program made, not of an option nobody typed here.
    const QString detail = named<QLabel>(program.screen, "errorDetail")->text();
    QVERIFY2(!detail.contains("--out"), qPrintable(detail));
    QVERIFY2(detail.startsWith("The export folder " +
                               QString::fromStdString((catalog.parent_path() / "Tremoline Export").string()) +
                               " lies inside the source's folder"),
             qPrintable(detail));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_refused_inside_source"));
    QCOMPARE(tremoline::testing::treeListing(catalog.parent_path()), before);
  }

  // A history that cannot be written: the run is converted all the same, and the end of the run
  // says that it is not in the history rather than leaving the user to look for it there.
  void aRunTheHistoryCannotKeepSaysSo() {
    TestServices services;
    Program program(services);
    fs::create_directories(services.history->path() / "in the way");
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home() / "Library", 2)));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
    auto* status = named<ElidedLabel>(program.screen, "mainProgressLabel");
    QVERIFY2(status->fullText().contains("not recorded in the history"), qPrintable(status->fullText()));
    QVERIFY(status->fullText().startsWith("Conversion complete"));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_result_history_unwritable"));
  }

  // The issue log's name is taken by a folder while the run writes: every photo arrives, but the
  // end of the run says its log is incomplete and names the file, never that it converted everything.
  void aRunWhoseLogCannotBeWrittenSaysSoAndNamesIt() {
    HeldServices services;
    Program program(services);
    const auto release = qScopeGuard([&] { *services.released = true; });
    QVERIFY(program.open(tests::smallLightroomCatalog(services.home() / "Library", 40)));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY2(caughtWhileWriting(program, ended), "the run ended before its log could be taken away");
    const fs::path log = fs::path(program.screen->destinationFolder().toStdString()) / "conversion.log.csv";
    fs::create_directories(log / "taken");
    *services.released = true;
    QVERIFY(waitForEnd(ended));
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
    const auto verdict = app::runVerdict(*program.screen->lastReport());
    QCOMPARE(verdict.outcome, app::RunOutcome::complete);
    QCOMPARE(verdict.exitStatus, app::exit_status::failure);
    QCOMPARE(named<QLabel>(program.screen, "staticTextConvertedStepSuccessfullyConvertedInto")->text(),
             QString("Converted into File System, but its log is incomplete"));
    auto* status = named<ElidedLabel>(program.screen, "mainProgressLabel");
    QCOMPARE(status->fullText(), QString("Converted, but the conversion log could not be written"));
    const QString lines = named<QLabel>(program.screen, "convertedTextBottomLine")->text();
    QVERIFY2(lines.contains("The conversion log is incomplete: "), qPrintable(lines));
    QVERIFY2(lines.contains(QString::fromStdString(log.string())), qPrintable(lines));
    QVERIFY2(!lines.contains("successfully"), qPrintable(lines));
    QVERIFY2(status->toolTip().contains(QString::fromStdString(log.string())), qPrintable(status->toolTip()));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_result_log_incomplete"));
    // Weeks later the history must not show it as complete either.
    const auto events = services.history->events();
    QCOMPARE(events.size(), std::size_t(1));
    QCOMPARE(events.front().conversionStatus, app::ConversionStatus::failed);
    QCOMPARE(events.front().outcome, std::optional<std::string>("incomplete"));
    QTest::keyClick(program.window, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(program.window->currentScreenName(), QString("history"));
    auto* row = program.window->findChild<HistoryViewController*>("historyScreen")->findChild<QWidget*>("historyRow_0");
    QVERIFY(row);
    QCOMPARE(row->findChild<QLabel*>("historyOutcome")->text(),
             QString("Converted, but items were left out or its log is incomplete"));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_history_log_incomplete"));
  }

  // A folder tree keeps each photo's own version as its master's file and leaves the virtual copies
  // out: the versions' mark counts them as the command line does, not as none of them.
  void theVersionsOfAFolderTreeAreCountedAsTheCommandLineCountsThem() {
    TestServices services;
    Program program(services);
    const std::vector<fs::path> catalogs{tests::smallLightroomCatalog(services.home() / "Plain", 2),
                                         fs::path(kit::testing::buildFullLightroomCatalog(services.home() / "Copies"))};
    int n = 0;
    for (const auto& catalog : catalogs) {
      QVERIFY(program.open(catalog));
      QSignalSpy ended(program.screen, &Screen::conversionEnded);
      startRun(program, services, "folders", services.home() / ("out" + std::to_string(n++)));
      while (!(ended.count() > 0 || ended.wait(200))) {
        if (sheet(program)->isVisible()) QVERIFY(answerToGoOn(sheet(program)));
      }
      QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
      const auto verdict = app::runVerdict(*program.screen->lastReport());
      std::int64_t expected = 0, arrived = 0;
      for (const auto& count : verdict.counts) {
        if (count.kind != "photos" && count.kind != "virtual copies") continue;
        expected += count.expected;
        arrived += count.arrived.value_or(0);
      }
      QVERIFY(arrived > 0);
      auto* mark = named<QPushButton>(program.screen, "versionStatusImage");
      QCOMPARE(mark->toolTip(), QString("%1 of %2").arg(arrived).arg(expected));
      const auto shownAs = [&](const char* name) {
        return mark->icon().pixmap(24).toImage() == icon(name).pixmap(24).toImage();
      };
      QVERIFY(shownAs(arrived == expected ? "status-ok" : "status-warning"));
      TREMOLINE_CHECK_SCREEN(program.window, program.shot(QString("states_result_versions_%1").arg(n)));
    }
  }

  // Videos the user leaves out are no shortfall: the Capture One writer still expects them, but their
  // mark at the end reads as the run's verdict counts them, not as a warning.
  void videosLeftOutByChoiceAreMarkedAsTheVerdictCountsThem() {
    TestServices services;
    Program program(services);
    QVERIFY(program.open(fs::path(kit::testing::buildFullLightroomCatalog(services.home() / "Trips"))));
    program.click(program.window->findChild<QWidget*>("destinationTab_captureone"));
    auto* leaveOut = qobject_cast<QCheckBox*>(program.screen->settingsPane("captureone")->control("ignore-videos"));
    QVERIFY(leaveOut && !leaveOut->isChecked());
    QVERIFY(scrollIntoView(leaveOut));
    QVERIFY(clickOn(leaveOut));
    QVERIFY(leaveOut->isChecked());
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "captureone", services.home() / "out");
    while (!(ended.count() > 0 || ended.wait(200))) {
      if (sheet(program)->isVisible()) QVERIFY(answerToGoOn(sheet(program)));
    }
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
    const auto& report = *program.screen->lastReport();
    QVERIFY(report.result && report.result->videoCount().expected > 0);
    QCOMPARE(report.result->videoCount().actual, 0);
    auto* mark = named<QPushButton>(program.screen, "videoStatusImage");
    QCOMPARE(mark->toolTip(), QString("0 of %1").arg(report.result->videoCount().expected));
    QVERIFY(mark->icon().pixmap(24).toImage() == icon("status-ok").pixmap(24).toImage());
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_result_videos_left_out"));
  }

  // The history lists the runs, newest first, with their outcome; its buttons open a run's
  // destination and its issue log, and bring its catalog back.
  void theHistoryShowsTheRunsAndOpensTheirDestinationAndLog() {
    TestServices services;
    Program program(services);
    auto* history = program.window->findChild<HistoryViewController*>("historyScreen");
    QVERIFY(history);
    // Reached from the menu's shortcut.
    QTest::keyClick(program.window, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(program.window->currentScreenName(), QString("history"));
    QVERIFY(shown(history, "historyEmpty"));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_history_empty"));
    program.click(history->findChild<QWidget*>("historyBackButton"));
    QVERIFY(program.window->currentScreenName() != "history");

    const auto first = tests::smallLightroomCatalog(services.home() / "Wedding", 2);
    program.window->showScreen("conversion");
    QVERIFY(program.open(first));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForEnd(ended));
    const auto written = QString::fromStdString(*program.screen->lastReport()->writtenPath);
    const auto second = tests::smallLightroomCatalog(services.home() / "Holiday", 3);
    fs::remove(services.home() / "Holiday" / "Photos" / "2019" / "IMG_1002.jpg");
    QVERIFY(program.open(second));
    const QString shownName = named<ElidedLabel>(program.screen, "catalogName")->fullText();
    ended.clear();
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForEnd(ended));

    auto* action = program.window->findChild<QAction*>("historyAction");
    QVERIFY(action);
    QCOMPARE(action->text(), QString("Conversion History"));
    QTest::keyClick(program.window, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(program.window->currentScreenName(), QString("history"));
    QCOMPARE(history->rowCount(), 2);
    auto* newest = history->findChild<QWidget*>("historyRow_0");
    QVERIFY(newest);
    QCOMPARE(newest->findChild<QLabel*>("historyOutcome")->text(),
             QString("Converted, but items were left out or its log is incomplete"));
    // Named as the conversion screen named it, without the file's extension.
    QCOMPARE(newest->findChild<ElidedLabel*>("historySource")->fullText(), shownName);
    auto* older = history->findChild<QWidget*>("historyRow_1");
    QVERIFY(older->findChild<ElidedLabel*>("historyDestinationPath")
                ->fullText()
                .contains(QDir::toNativeSeparators(written)));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_history"));
    auto* list = history->findChild<QScrollArea*>("historyList");
    list->ensureWidgetVisible(older->findChild<QPushButton*>("historyOpenLog"));
    program.click(older->findChild<QPushButton*>("historyOpenLog"));
    QCOMPARE(services.opened.value(0), issueLogBeside(written));
    QVERIFY(QFileInfo(services.opened.value(0)).isFile());
    program.click(older->findChild<QPushButton*>("historyReveal"));
    QCOMPARE(services.opened.value(1), "reveal " + written);
    list->ensureWidgetVisible(older->findChild<QPushButton*>("historyOpenSource"));
    QSignalSpy prepared(program.screen, &Screen::catalogPrepared);
    program.click(older->findChild<QPushButton*>("historyOpenSource"));
    QCOMPARE(program.window->currentScreenName(), QString("conversion"));
    QVERIFY(prepared.wait(20000) || prepared.count() > 0);
    QCOMPARE(named<NumberScrollView>(program.screen, "masterCounterView")->text(), QString("2"));
  }

  // A catalog converted a year ago and again today: the history dates it today, as the run whose
  // outcome it shows.
  void aCatalogConvertedAgainIsDatedByItsLatestRun() {
    TestServices services;
    Program program(services);
    const auto catalog = tests::smallLightroomCatalog(services.home() / "Wedding", 2);
    const double yearAgo = app::ConversionHistory::now() - 365 * 86400.0;
    const auto source = app::locationFor(catalog.string(), kit::CatalogType::lightroom());
    const auto earlier = services.home() / "earlier";
    fs::create_directories(earlier);
    services.history->record(source, app::locationFor(earlier.string(), kit::CatalogType::fileSystem()),
                             app::ConversionStatus::ok, yearAgo, std::string("complete"));
    QVERIFY(program.open(catalog));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "folders", services.home() / "out");
    QVERIFY(waitForEnd(ended));
    QTest::keyClick(program.window, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(program.window->currentScreenName(), QString("history"));
    auto* row = program.window->findChild<HistoryViewController*>("historyScreen")->findChild<QWidget*>("historyRow_0");
    QVERIFY(row);
    const auto shown = [](double date) {
      return QLocale().toString(QDateTime::fromSecsSinceEpoch(qint64(date) + 978307200), QLocale::ShortFormat);
    };
    const QString dated = row->findChild<QLabel*>("historyDate")->text();
    QVERIFY2(!dated.contains(shown(yearAgo)), qPrintable(dated));
    QVERIFY2(dated.contains(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)), qPrintable(dated));
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_history_converted_again"));
  }

  // A history written by a newer build may hold outcomes this one has no words for: each row then
  // reads as the status recorded beside it, never as a key of the string table.
  void anOutcomeOfANewerBuildReadsAsItsStatus() {
    TestServices services;
    Program program(services);
    const struct {
      const char* outcome;
      app::ConversionStatus status;
      const char* shown;
    } cases[] = {{"written-in-part", app::ConversionStatus::failed, "Failed"},
                 {"stopped-by-the-system", app::ConversionStatus::aborted, "Cancelled"}};
    double date = app::ConversionHistory::now() - 86400.0;
    for (const auto& c : cases) {
      const auto folder = services.home() / c.outcome;
      fs::create_directories(folder / "out");
      services.history->record(app::locationFor(folder.string(), kit::CatalogType::fileSystem()),
                               app::locationFor((folder / "out").string(), kit::CatalogType::fileSystem()), c.status,
                               date, std::string(c.outcome));
      date += 60;
    }
    QTest::keyClick(program.window, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(program.window->currentScreenName(), QString("history"));
    auto* history = program.window->findChild<HistoryViewController*>("historyScreen");
    QStringList shown;
    for (const char* row : {"historyRow_0", "historyRow_1"}) {
      auto* widget = history->findChild<QWidget*>(row);
      QVERIFY(widget);
      shown << widget->findChild<QLabel*>("historyOutcome")->text();
    }
    shown.sort();
    QCOMPARE(shown, QStringList({"Cancelled", "Failed"}));
  }

  // A run into a catalog that lies in a folder of its own (Lightroom's catalog folder) keeps its
  // logs beside that folder, in the run's export folder: the history opens that log all the same.
  void theHistoryOpensTheLogOfARunIntoALightroomCatalog() {
    TestServices services;
    Program program(services);
    const auto source = services.home() / "Holiday";
    tremoline::testing::buildSampleFolderTree(source);
    QVERIFY(program.open(source));
    QSignalSpy ended(program.screen, &Screen::conversionEnded);
    startRun(program, services, "lightroom", services.home() / "out");
    while (!(ended.count() > 0 || ended.wait(200))) {
      auto* sheet = program.screen->findChild<QWidget*>("alertSheet");
      if (sheet != nullptr && sheet->isVisible()) QVERIFY(answerToGoOn(sheet));
    }
    QCOMPARE(program.screen->idleState(), Screen::ConversionState::finished);
    const auto& report = *program.screen->lastReport();
    QVERIFY(report.writtenPath);
    const auto log = QString::fromStdString(report.logFiles.issueLog);
    QVERIFY2(QFileInfo(log).isFile(), qPrintable(log));

    QTest::keyClick(program.window, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(program.window->currentScreenName(), QString("history"));
    auto* history = program.window->findChild<HistoryViewController*>("historyScreen");
    auto* row = history->findChild<QWidget*>("historyRow_0");
    QVERIFY(row);
    auto* openLog = row->findChild<QPushButton*>("historyOpenLog");
    TREMOLINE_CHECK_SCREEN(program.window, program.shot("states_history_lightroom_log"));
    QVERIFY2(openLog->isEnabled(), qPrintable("\"Open log\" is greyed out: " + openLog->toolTip()));
    history->findChild<QScrollArea*>("historyList")->ensureWidgetVisible(openLog);
    program.click(openLog);
    QCOMPARE(services.opened.value(0), log);
  }
};

TREMOLINE_UI_SUITE(ConversionStatesTest);
#include "conversion_states_test.moc"
