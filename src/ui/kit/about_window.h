#pragma once

#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QTextBrowser;

namespace tremoline::ui {

class FlatButton;

/// The kit's about window: a picture fading into black, the application's name (its first word
/// bold), version and copyright, a credits text that rolls by once when shown, an acknowledgments
/// button and a button to the maker's web site. A click that no control takes closes the window.
/// The host may set what it knows before the window is shown; the rest is filled in.
class AboutWindowViewController : public QWidget {
  Q_OBJECT
 public:
  explicit AboutWindowViewController(QWidget* parent = nullptr);

  /// Set by the host before the window is first shown; the set-up keeps what is set.
  QPixmap bgImage;
  QString appDisplayName;
  QString appVersion;
  QString appCopyright;
  /// The credits as Markdown; absent reads the "Credits" document of the resources.
  std::optional<QString> appCredits;
  QString acknowledgmentsPath;
  std::optional<QUrl> appWebsiteURL;
  /// Opens a file or an address in its default application.
  std::function<void(const QString&)> open;

  /// Fills in what the host left empty and builds the texts (once).
  void setUp();
  void acknowledgmentsAction();
  void visiteWebSiteAction();

  /// The name as shown: the first word in bold 24 points, the rest in regular 20 (rich text).
  static QString formattedName(const QString& name);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool setUpDone_ = false;
  QWidget* picture_ = nullptr;
  QLabel* appName_ = nullptr;
  QLabel* version_ = nullptr;
  QLabel* copyright_ = nullptr;
  QTextBrowser* credits_ = nullptr;
  FlatButton* acknowledgmentsButton_ = nullptr;
  FlatButton* webSiteButton_ = nullptr;
};

}  // namespace tremoline::ui
