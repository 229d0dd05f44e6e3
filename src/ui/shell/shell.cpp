#include "ui/shell/shell.h"

#include <cmark.h>

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>

#include "app/app_info.h"
#include "app/launch_log.h"
#include "core/module/kesp_core_module.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/logger.h"
#include "platform/logging/platform_log.h"
#include "platform/settings/settings.h"
#include "platform/volumes/volume_service.h"
#include "ui/browser/volume_browser_view_controller.h"
#include "ui/conversion/conversion_view_controller.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/widgets.h"
#include "ui/main_window.h"
#include "ui/onboarding/onboarding_dialog.h"
#include "ui/preferences/preferences_window.h"

static void initialiseShellResources() { Q_INIT_RESOURCE(shell); }

namespace tremoline::ui {

QString renderMarkdown(const QString& markdown) {
  const QByteArray bytes = markdown.toUtf8();
  char* html = cmark_markdown_to_html(bytes.constData(), std::size_t(bytes.size()), CMARK_OPT_DEFAULT);
  const QString result = QString::fromUtf8(html);
  std::free(html);
  return result;
}

ReleaseNotesWindow::ReleaseNotesWindow(platform::Settings* settings, QWidget* parent)
    : QDialog(parent), browser_(new QTextBrowser(this)) {
  initialiseShellResources();
  setObjectName("releaseNotesWindow");
  setWindowTitle("Release Notes");
  browser_->setObjectName("releaseNotesView");
  browser_->setOpenLinks(false);
  connect(browser_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { QDesktopServices::openUrl(url); });
  QFile notes(":/tremoline/release-notes.md");
  if (notes.open(QIODevice::ReadOnly)) {
    browser_->setHtml(renderMarkdown(QString::fromUtf8(notes.readAll())));
  } else {
    browser_->setPlainText("The release notes are missing from this build.");
  }
  auto* skip = new QCheckBox("Do not show these notes again for this version", this);
  skip->setObjectName("skipOnNextLaunchCheckBox");
  const platform::SettingKey<std::string> hidden{"hideBetaReleaseNotesForVersion", "000"};
  if (settings) {
    skip->setChecked(!releaseNotesShownAtStart(*settings));
    connect(skip, &QCheckBox::toggled, this, [settings, hidden](bool on) {
      if (on) {
        settings->set(hidden, runningVersion().toStdString());
      } else {
        settings->remove(hidden.name);
      }
    });
  } else {
    skip->setEnabled(false);
  }
  auto* close = new QPushButton("Close", this);
  close->setObjectName("closeButton");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(skip);
  row->addStretch();
  row->addWidget(close);
  layout->addLayout(row);
  fitToScreen(this, QSize(640, 560));
}

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("aboutWindow");
  setWindowTitle("About Tremoline");
  auto* mark = new QLabel(this);
  mark->setObjectName("aboutIcon");
  mark->setPixmap(iconPixmap("app-tremoline", 96));
  mark->setAlignment(Qt::AlignCenter);
  auto* name = new QLabel("Tremoline", this);
  name->setObjectName("aboutName");
  name->setFont(uiFont(FontRole::bold, 24));
  name->setAlignment(Qt::AlignCenter);
  auto* version = new QLabel("Version " + runningVersion(), this);
  version->setObjectName("aboutVersion");
  version->setAlignment(Qt::AlignCenter);
  auto* what = new QLabel(
      "Converts the catalog of one photo application into a catalog of another,\nreading the source and never "
      "changing it.",
      this);
  what->setObjectName("aboutDescription");
  what->setAlignment(Qt::AlignCenter);
  const auto logs = QString::fromStdString(
      (std::getenv("XDG_STATE_HOME") ? std::string(std::getenv("XDG_STATE_HOME"))
                                     : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.local/state") +
      "/tremoline/logs");
  auto* links =
      new QLabel(QString("<a href='%1'>Open the log folder</a>").arg(QUrl::fromLocalFile(logs).toString()), this);
  links->setObjectName("supportLinks");
  links->setAlignment(Qt::AlignCenter);
  links->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(mark);
  layout->addWidget(name);
  layout->addWidget(version);
  layout->addSpacing(10);
  layout->addWidget(what);
  layout->addSpacing(10);
  layout->addWidget(links);
  layout->addStretch();
  fitToScreen(this, QSize(520, 380));
}

void AboutWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, QColor(18, 26, 52));
  gradient.setColorAt(1, backgroundColor());
  painter.fillRect(rect(), gradient);
}

VolumeBrowserViewController* installShell(MainWindow* window, const DesktopServices& services,
                                          ConversionViewController* conversion) {
  initialiseShellResources();
  const platform::VolumeService& volumes = services.volumes ? *services.volumes : platform::VolumeService::shared();
  auto* browser = new VolumeBrowserViewController(services, volumes, window);
  window->registerScreen("browser", browser);
  window->showScreen("browser");
  QPointer<MainWindow> shell(window);
  QPointer<VolumeBrowserViewController> list(browser);
  QPointer<ConversionViewController> screen(conversion);
  browser->didSelectCatalog = [shell, screen](const QString& path, bool analysisOnly, std::int64_t estimate,
                                              bool dropped, const QString& destination) {
    if (!shell || !screen) return;
    shell->showScreen("conversion");
    screen->openCatalog(path,
                        analysisOnly ? ConversionViewController::ConversionViewMode::AnalysisOnly
                                     : ConversionViewController::ConversionViewMode::Conversion,
                        estimate, dropped, destination.toStdString());
  };
  conversion->completionHandler = [shell, list] {
    if (!shell || !list) return;
    shell->showScreen("browser");
    list->reloadVolumes();
  };
  // A catalog opened on the conversion screen by other means brings that screen up.
  QObject::connect(conversion, &ConversionViewController::stateChanged, window, [shell, screen] {
    if (shell && screen && screen->idleState() == ConversionViewController::ConversionState::idle &&
        !screen->isPrepared() && shell->currentScreenName() != "conversion") {
      shell->showScreen("conversion");
    }
  });

  auto* file = window->menuBar()->addMenu("&File");
  auto* open = file->addAction("Open Catalog…");
  open->setObjectName("openCatalogAction");
  open->setShortcut(QKeySequence::Open);
  QObject::connect(open, &QAction::triggered, browser, [shell, list] {
    if (!shell || !list) return;
    shell->showScreen("browser");
    list->openCatalogFromChooser();
  });
  platform::Settings* settings = services.settings;
  auto* preferences = file->addAction("Preferences…");
  preferences->setObjectName("preferencesAction");
  preferences->setShortcut(QKeySequence::Preferences);
  QObject::connect(preferences, &QAction::triggered, window, [window, settings] {
    if (settings == nullptr) return;
    PreferencesWindow dialog(*settings, window);
    dialog.exec();
  });
  file->addSeparator();
  if (auto* quit = window->findChild<QAction*>("quitAction")) file->addAction(quit);
  auto* help = window->menuBar()->addMenu("&Help");
  auto* intro = help->addAction("Introduction");
  intro->setObjectName("onboardingAction");
  QObject::connect(intro, &QAction::triggered, window, [window, settings] {
    if (settings == nullptr) return;
    OnBoardingDialog dialog(*settings, window);
    dialog.exec();
  });
  auto* notes = help->addAction("Release Notes");
  notes->setObjectName("releaseNotesAction");
  QObject::connect(notes, &QAction::triggered, window, [window, settings] {
    ReleaseNotesWindow dialog(settings, window);
    dialog.exec();
  });
  auto* about = help->addAction("About Tremoline");
  about->setObjectName("aboutAction");
  QObject::connect(about, &QAction::triggered, window, [window] {
    AboutWindow dialog(window);
    dialog.exec();
  });
  return browser;
}

std::shared_ptr<void> startLaunchLog() {
  auto logger = std::make_shared<platform::Logger>("tremoline-desktop");
  try {
    logger->addFileDestination(app::LaunchLog::open("tremoline-desktop"), platform::LogLevel::debug);
  } catch (const std::exception&) {
    // No log folder: the program still runs, it only keeps no log.
    return nullptr;
  }
  kit::KespCatalogKitModule::setup(platform::LogLevel::debug, logger);
  core::KespCoreModule::setup(platform::LogLevel::debug, logger);
  platform::setPlatformHostLogger(logger.get());
  logger->log(platform::LogLevel::info, "started: " + app::versionText());
  return std::shared_ptr<void>(nullptr, [logger](void*) {
    logger->log(platform::LogLevel::info, "ended");
    platform::setPlatformHostLogger(nullptr);
    logger->flush();
  });
}

void showStartDialogs(MainWindow* window, const DesktopServices& services) {
  if (services.settings == nullptr) return;
  if (onboardingShownAtStart(*services.settings)) {
    OnBoardingDialog dialog(*services.settings, window);
    dialog.exec();
  }
  if (releaseNotesShownAtStart(*services.settings)) {
    ReleaseNotesWindow dialog(services.settings, window);
    dialog.exec();
  }
}

}  // namespace tremoline::ui
