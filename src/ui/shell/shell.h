#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "ui/platform/desktop_services.h"

class QTextBrowser;

namespace tremoline::ui {
class AboutWindowViewController;
}

namespace tremoline::ui {

class MainWindow;
class ConversionViewController;
class VolumeBrowserViewController;

/// The notes of this version, Markdown rendered into HTML; links open in the browser. The box
/// hides them at the next starts of this version.
class ReleaseNotesWindow : public QDialog {
  Q_OBJECT
 public:
  ReleaseNotesWindow(platform::Settings* settings, QWidget* parent = nullptr);
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

/// The about window: the kit's about view over our picture, with the program's name, version and
/// commit, its credits and acknowledgments, and where its logs are.
class AboutWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AboutWindow(const DesktopServices& services, QWidget* parent = nullptr);
  AboutWindowViewController* contentView() const { return contentView_; }

 private:
  AboutWindowViewController* contentView_;
};

/// Markdown to HTML (CommonMark).
QString renderMarkdown(const QString& markdown);

/// Adds the volume browser as the first screen, the switch between it and the conversion screen,
/// and the menus (open catalog, preferences, introduction, release notes, about, quit).
VolumeBrowserViewController* installShell(MainWindow* window, const DesktopServices& services,
                                          ConversionViewController* conversion);

/// The log of this launch (the newest launches kept), which the kit and the core write to as well;
/// it lasts as long as the returned object.
std::shared_ptr<void> startLaunchLog();

/// At start: the introduction unless hidden, then the release notes unless hidden for this version.
void showStartDialogs(MainWindow* window, const DesktopServices& services);

}  // namespace tremoline::ui
