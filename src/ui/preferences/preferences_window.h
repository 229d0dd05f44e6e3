#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QTabWidget;

namespace tremoline::platform {
class Settings;
}

namespace tremoline::ui {

/// The running version, as the release notes and the preferences compare it.
QString runningVersion();
/// Whether the release notes show at start for the running version ("hideBetaReleaseNotesForVersion").
bool releaseNotesShownAtStart(const platform::Settings& settings);
/// Whether the onboarding shows at start ("hideOnBoarding").
bool onboardingShownAtStart(const platform::Settings& settings);

/// The application's own choices, each stored the moment its box is clicked. There is no updater
/// on this platform, so there is no update tab and nothing claims that updates are checked.
class PreferencesWindow : public QDialog {
  Q_OBJECT
 public:
  PreferencesWindow(platform::Settings& settings, QWidget* parent = nullptr);
  QTabWidget* tabs() const { return tabs_; }

 private:
  platform::Settings& settings_;
  QTabWidget* tabs_;
  QCheckBox* showOnBoarding_;
  QCheckBox* showReleaseNotes_;
};

}  // namespace tremoline::ui
