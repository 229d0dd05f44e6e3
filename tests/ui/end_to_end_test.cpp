// The main road of the program: a Lightroom catalog on a volume of its own, converted into a folder
// tree through the screens, as a user would do it.

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "app/catalog_discovery.h"
#include "app/conversion_history.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/ui_test_support.h"
#include "ui/conversion/conversion_view_controller.h"
#include "ui/desktop_program.h"
#include "ui/kit/widgets.h"
#include "ui/main_window.h"
#include "ui/platform/app_logger.h"

using namespace tremoline;
using namespace tremoline::ui;
using namespace tremoline::ui::testing;
namespace fs = std::filesystem;
using Screen = ConversionViewController;

// Walks one catalog through the whole program in a single test, where each step needs the one
// before it. The source volume is built and listed first, then a window is driven by signals and
// button clicks from opening the catalog to choosing a folder and running the conversion. The
// outcome is then checked in the report, on the screen, on disk and in the history. Log lines are
// collected alongside in a list guarded by a mutex, because the run writes them from another
// thread.
class EndToEndTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aLightroomCatalogBecomesAFolderTree() {
    TestServices services;
    const auto volume = services.home() / "Volume";
    const auto catalog = fs::path(kit::testing::buildFullLightroomCatalog(volume / "Library"));
    // Taken before the window exists, so the comparison near the end covers the opening of the
    // catalog as well as the conversion.
    const auto before = tremoline::testing::treeListing(volume);
    const auto out = services.home() / "Converted";
    fs::create_directories(out);
    services.chosenFolder = QString::fromStdString(out.string());

    // What the program logs on the way, from its own logger; a run logs from its own thread.
    auto logged = std::make_shared<std::pair<std::mutex, QStringList>>();
    // The callback holds its own copy of the shared pointer, so the list and its mutex stay alive
    // for as long as the logger keeps the callback.
    appLogger()->addCallbackDestination(platform::LogLevel::verbose,
                                        [logged](platform::LogLevel, const std::string& line) {
                                          std::lock_guard lock(logged->first);
                                          logged->second << QString::fromStdString(line);
                                        });
    // Declared before the window and therefore destroyed after it: lines logged while the window
    // closes still find their destination. The guard also runs when a failed check returns early.
    const auto quiet = qScopeGuard([] { appLogger()->removeAllDestinations(); });
    const auto hasLine = [logged](const QString& text) {
      std::lock_guard lock(logged->first);
      return std::any_of(logged->second.begin(), logged->second.end(),
                         [&](const QString& line) { return line.contains(text); });
    };
    std::unique_ptr<MainWindow> window(buildMainWindow(services.services()));
    window->resize(1280, 860);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* screen = window->findChild<Screen*>("conversionScreen");
    QVERIFY(screen);
    // The spy must exist before openCatalog, or a signal emitted during that call would go
    // uncounted.
    QSignalSpy prepared(screen, &Screen::catalogPrepared);
    screen->openCatalog(QString::fromStdString(catalog.string()));
    // wait() reports a signal that arrives while it waits; the count covers one that came before
    // it.
    QVERIFY(prepared.wait(30000) || prepared.count() > 0);
    QVERIFY(!shown(screen, "loadingView"));
    QCOMPARE(screen->sourceCatalogType(), std::optional(kit::CatalogType::lightroom()));
    QCOMPARE(named<NumberScrollView>(screen, "versionCounterView")->text(), QString("7"));
    TREMOLINE_CHECK_SCREEN(window.get(), "end_to_end_summary");
    // The summary is kept for the browser.
    const auto key = app::locationFor(catalog.string(), kit::CatalogType::lightroom()).identifier();
    // The identifier is optional and is dereferenced in the next step, so an empty one has to stop
    // the test here.
    QVERIFY(key);
    const auto cached = services.cache->getCatalogInfoWith(*key);
    QVERIFY(cached && cached->catalogInfo);
    QCOMPARE(cached->catalogInfo->photoCount->versionCount, std::int64_t(7));

    QVERIFY2(hasLine("Catalog info \n {"), "missing from the log");
    QVERIFY(clickOn(named<QPushButton>(screen, "destinationTab_folders")));
    // One button serves several stages: this click comes before the folder is browsed for, the
    // next one starts the run, and the last one leaves the finished screen.
    QVERIFY(clickOn(named<QPushButton>(screen, "convertButton")));
    QVERIFY(clickOn(named<QPushButton>(screen, "browseDestinationButton")));
    QSignalSpy ended(screen, &Screen::conversionEnded);
    QVERIFY(clickOn(named<QPushButton>(screen, "convertButton")));
    QVERIFY2(hasLine("conversionDidStart for location: " +
                     QFileInfo(QString::fromStdString(catalog.string())).completeBaseName()),
             "missing from the log");
    // Any pre-flight question is answered with its first, proceeding choice.
    while (!(ended.count() > 0 || ended.wait(200))) {
      // Looked up anew on each turn, since a sheet can appear, or follow another, while
      // ended.wait(200) runs the event loop.
      auto* sheet = screen->findChild<QWidget*>("alertSheet");
      if (sheet && sheet->isVisible()) {
        const auto id = sheet->property("questionId").toString();
        // A question outside these three fails the test and prints its id, so a new pre-flight
        // question cannot be passed unnoticed.
        QVERIFY2(id == "volumes-offline" || id == "no-previews" || id == "previews-all", qPrintable(id));
        QVERIFY(answerToGoOn(sheet));
      }
    }
    QCOMPARE(screen->idleState(), Screen::ConversionState::finished);
    QVERIFY(hasLine("The conversion controller confirms that the coordinator completed the preparation"));
    QCOMPARE(screen->currentBottomViewType(), Screen::BottomViewType::BottomViewFinished);
    const auto& report = screen->lastReport();
    QVERIFY(report && report->result && report->writtenPath);
    QCOMPARE(report->result->masterCount().actual, report->result->masterCount().expected);
    auto* table = named<QTableWidget>(screen, "catalogCreatorResultTableView");
    QCOMPARE(table->rowCount(), int(app::resultRows(&*report->result).size()));
    QVERIFY(named<QLabel>(screen, "staticTextConvertedStepSuccessfullyConvertedInto")
                ->text()
                .contains(QString::fromStdString(kit::CatalogType::fileSystem().name())));
    TREMOLINE_CHECK_SCREEN(window.get(), "end_to_end_finished");

    // The masters are in the new tree, inside the run's own folder.
    const auto written = fs::path(*report->writtenPath);
    // rfind with position 0 can match at the very start and nowhere else, which makes this a
    // prefix test.
    QVERIFY(written.string().rfind(out.string(), 0) == 0);
    std::set<std::string> names;
    // Bare file names go into a set, so the checks below hold wherever in the tree a photo was
    // placed, and two files of one name count once.
    for (const auto& entry : fs::recursive_directory_iterator(written)) {
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    }
    QVERIFY2(names.count(kit::testing::fullCatalogThirdPhoto(volume / "Library").filename().string()) == 1,
             "the third photo is missing");
    QVERIFY2(names.count(kit::testing::fullCatalogTokyoPhoto(volume / "Library").filename().string()) == 1,
             "the Tokyo photo is missing");
    QVERIFY(fs::exists(fs::path(screen->destinationFolder().toStdString()) / "Tremoline.log"));
    // The source is only read.
    QCOMPARE(tremoline::testing::treeListing(volume), before);
    // The history has the run, also as the program reads it again.
    const auto event = services.history->event(app::locationFor(catalog.string(), kit::CatalogType::lightroom()));
    QVERIFY(event);
    QCOMPARE(event->to.size(), size_t(1));
    QCOMPARE(event->to.front().type(), kit::CatalogType::fileSystem());
    // A second history object on the same path has to load the run from storage, which shows that
    // it was written and is not just held in memory.
    app::ConversionHistory reread(services.history->path());
    QVERIFY(reread.event(app::locationFor(catalog.string(), kit::CatalogType::lightroom())));

    // Done leaves the screen.
    int left = 0;
    // Set this late, the handler counts nothing but the final click.
    screen->completionHandler = [&] { ++left; };
    QVERIFY(clickOn(named<QPushButton>(screen, "convertButton")));
    QCOMPARE(left, 1);
  }
};

TREMOLINE_UI_SUITE(EndToEndTest);
#include "end_to_end_test.moc"
