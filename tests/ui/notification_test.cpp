// Notifications go to the desktop's notification server over the session bus (a fake server here,
// on the bus of dbus-run-session); without a bus they become a log line.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVariantMap>
#include <filesystem>
#include <fstream>

#include "support/file_text.h"
#include "support/ui_test_support.h"
#include "ui/platform/desktop_services.h"
#include "ui/platform/notification_service.h"

using namespace tremoline::ui;

// Stands in for the desktop's server and keeps what Notify receives. The class info sets the
// interface name under which the slots are exported, so a call addressed to
// org.freedesktop.Notifications finds them.
class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  // Summaries and bodies grow together, one entry a call, while application and hints hold the
  // last call only.
  QStringList summaries;
  QStringList bodies;
  QString application;
  QVariantMap hints;

 public Q_SLOTS:
  // D-Bus matches a slot by its argument types, so the unnamed parameters have to stay in place
  // even though their values are ignored.
  uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
              const QVariantMap& hintMap, int) {
    application = app;
    summaries << summary;
    bodies << body;
    hints = hintMap;
    // The id is the count after the append: 1 for the first notification, 2 for the second.
    return uint(summaries.size());
  }
};

class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  QStringList shown;

 public Q_SLOTS:
  // Appending a list adds its elements, so `shown` counts items and not calls: one call with two
  // URIs adds two.
  void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

class NotificationTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aNotificationReachesTheServerOnTheSessionBus() {
    auto bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "the test runs under dbus-run-session");
    FakeNotificationServer server;
    // The object is exported before the name is claimed, so whoever sees the name on the bus also
    // finds the object behind it.
    QVERIFY(bus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService("org.freedesktop.Notifications"));
    NotificationService service;
    QVERIFY(service.hasBus());
    QSignalSpy failures(&service, &NotificationService::notDelivered);
    service.deliver("Conversion finished", "Wedding was converted into a folder tree");
    // The fake lives in this thread, so the wait has to keep the event loop turning while the call
    // arrives.
    QTRY_COMPARE(server.summaries.size(), 1);
    QCOMPARE(server.summaries.first(), QString("Conversion finished"));
    QCOMPARE(server.bodies.first(), QString("Wedding was converted into a folder tree"));
    QCOMPARE(server.application, QString("Tremoline"));
    QCOMPARE(server.hints.value("desktop-entry").toString(), QString("tremoline"));
    QCOMPARE(failures.count(), 0);
    // The name is given back because aBusWithoutAServerIsToldAndLogged, later in this process,
    // needs a bus without this server.
    bus.unregisterService("org.freedesktop.Notifications");
    bus.unregisterObject("/org/freedesktop/Notifications");
  }

  void revealingAsksTheFileManagerOnTheBus() {
    auto bus = QDBusConnection::sessionBus();
    FakeFileManager manager;
    QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
    revealInFileManager("/tmp/Converted/Wedding 東京/Wedding.lrcat");
    QTRY_COMPARE(manager.shown.size(), 1);
    // toLocalFile undoes percent-encoding and gives an empty string for a URL that is not a file
    // URL, so this checks the scheme as well as the space and the Japanese characters.
    QCOMPARE(QUrl(manager.shown.first()).toLocalFile(), QString("/tmp/Converted/Wedding 東京/Wedding.lrcat"));
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
  }

  // Without a file manager on the bus the folder opens through the opener; when no program can
  // open it, the caller hears why.
  void withoutAFileManagerTheOpenerTakesOverOrTheFailureIsTold() {
    tremoline::ui::testing::TemporaryFolder home;
    const auto record = home.path() / "opened.txt";
    const auto writeScript = [&](const char* name, const std::string& body) {
      const auto script = home.path() / name;
      // The stream is a temporary, closed at the end of this statement; a script still open for
      // writing could not be executed.
      std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
      std::filesystem::permissions(script, std::filesystem::perms::owner_all);
      return QString::fromStdString(script.string());
    };
    // The stub records its first argument without a newline, so the text can be compared exactly.
    const QString opener = writeScript("opener", "printf '%s' \"$1\" > '" + record.string() + "'");
    // This one starts but exits with an error, unlike the nonexistent path below, which cannot
    // start; the two give different reasons.
    const QString refuses = writeScript("refuses", "exit 4");
    QStringList failures;
    const auto failed = [&](const QString& reason) { failures << reason; };
    const QString item = "/tmp/Converted/Wedding 東京/Wedding.lrcat";
    revealInFileManager(item, failed, opener);
    QTRY_VERIFY(std::filesystem::exists(record));
    // The shell creates the file before printf fills it, so the content is waited for too. The
    // opener gets the folder, not the item.
    QTRY_COMPARE(QString::fromStdString(tremoline::tests::readText(record)), QString("/tmp/Converted/Wedding 東京"));
    QVERIFY(failures.isEmpty());

    openWithDesktop(item, failed, refuses);
    QTRY_COMPARE(failures.size(), 1);
    QVERIFY(failures.first().contains("found no application"));
    openWithDesktop(item, failed, "/nonexistent/xdg-open");
    QTRY_COMPARE(failures.size(), 2);
    QVERIFY(failures.last().contains("no program on this computer opens it"));
    revealInFileManager(item, failed, "/nonexistent/xdg-open");
    QTRY_COMPARE(failures.size(), 3);
  }

  void aBusWithoutAServerIsToldAndLogged() {
    NotificationService service;
    QSignalSpy failures(&service, &NotificationService::notDelivered);
    service.deliver("Conversion cancelled", "Wedding");
    QTRY_COMPARE(failures.count(), 1);
    QCOMPARE(service.lastLine(), QString("Conversion cancelled — Wedding"));
  }

  void withoutABusTheNotificationIsALogLine() {
    NotificationService service(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus"), nullptr);
    QVERIFY(!service.hasBus());
    QSignalSpy failures(&service, &NotificationService::notDelivered);
    service.deliver("Conversion finished", "Wedding");
    // Compared without waiting: with no bus, deliver has to emit notDelivered before it returns.
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.first().first().toString(), QString("no session bus"));
    QDBusConnection::disconnectFromBus("no-bus");
  }
};

TREMOLINE_UI_SUITE(NotificationTest);
#include "notification_test.moc"
