#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace tremoline::ui {

/// Tells the user that a conversion ended, through the desktop's notification server
/// (org.freedesktop.Notifications on the session bus); without a bus or a server, a log line.
class NotificationService : public QObject {
  Q_OBJECT
 public:
  explicit NotificationService(QObject* parent = nullptr);
  NotificationService(QDBusConnection connection, QObject* parent);

  /// Posts at once; never waits for the server.
  void deliver(const QString& title, const QString& subtitle);
  bool hasBus() const { return connection_.isConnected(); }
  /// The text of the last notification, as posted or logged.
  QString lastLine() const { return lastLine_; }

 Q_SIGNALS:
  /// The server did not take the notification, or there was none: the reason.
  void notDelivered(const QString& reason);

 private:
  QDBusConnection connection_;
  QString lastLine_;
};

}  // namespace tremoline::ui
