// Notifications go to the desktop's notification server over the session bus (a fake server here,
// on the bus of dbus-run-session); without a bus they become a log line.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVariantMap>

#include "support/ui_test_support.h"
#include "ui/platform/desktop_services.h"
#include "ui/platform/notification_service.h"

using namespace tremoline::ui;

class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  QStringList summaries;
  QStringList bodies;
  QString application;
  QVariantMap hints;

 public Q_SLOTS:
  uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
              const QVariantMap& hintMap, int) {
    application = app;
    summaries << summary;
    bodies << body;
    hints = hintMap;
    return uint(summaries.size());
  }
};

class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  QStringList shown;

 public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

class NotificationTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aNotificationReachesTheServerOnTheSessionBus() {
    auto bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "the test runs under dbus-run-session");
    FakeNotificationServer server;
    QVERIFY(bus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService("org.freedesktop.Notifications"));
    NotificationService service;
    QVERIFY(service.hasBus());
    QSignalSpy failures(&service, &NotificationService::notDelivered);
    service.deliver("Conversion finished", "Wedding was converted into a folder tree");
    QTRY_COMPARE(server.summaries.size(), 1);
    QCOMPARE(server.summaries.first(), QString("Conversion finished"));
    QCOMPARE(server.bodies.first(), QString("Wedding was converted into a folder tree"));
    QCOMPARE(server.application, QString("Tremoline"));
    QCOMPARE(server.hints.value("desktop-entry").toString(), QString("tremoline"));
    QCOMPARE(failures.count(), 0);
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
    QCOMPARE(QUrl(manager.shown.first()).toLocalFile(), QString("/tmp/Converted/Wedding 東京/Wedding.lrcat"));
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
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
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.first().first().toString(), QString("no session bus"));
    QDBusConnection::disconnectFromBus("no-bus");
  }
};

TREMOLINE_UI_SUITE(NotificationTest);
#include "notification_test.moc"
