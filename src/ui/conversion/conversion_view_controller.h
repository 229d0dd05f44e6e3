#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/conversion_screen_model.h"
#include "app/conversion_session.h"
#include "ui/platform/desktop_services.h"

class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QScrollArea;
class QTableWidget;
class QHBoxLayout;
class QVBoxLayout;
class QFrame;

namespace tremoline::ui {

class AlertSheet;
class CatalogCreatorResultCellView;
class DestinationTabBar;
class ElidedLabel;
class FlatButton;
class LinearProgressIndicator;
class NumberScrollView;
class TeardownSpinnerView;
class ImageMorphingView;
class TimelineDensityView;
class SettingsViewController;

/// The conversion screen: the summary of the chosen catalog, the destination tabs and their panes,
/// the destination folder, the pre-flight alerts, the progress, and the end of the run (finished
/// with its result table, cancelled, or failed). The session of src/app takes every decision.
class ConversionViewController : public QWidget {
  Q_OBJECT
 public:
  /// The screen's phase.
  enum class ConversionState { idle, browse, running, finished };
  Q_ENUM(ConversionState)
  enum class ConversionViewMode { AnalysisOnly, Conversion, CannotConvert };
  Q_ENUM(ConversionViewMode)
  /// The pages of the bottom area, by index.
  enum class BottomViewType {
    BottomViewOptions = 0,
    BottomViewProgress = 1,
    BottomViewFinished = 2,
    BottomViewError = 3
  };
  Q_ENUM(BottomViewType)

  ConversionViewController(DesktopServices services, QWidget* parent = nullptr);
  ~ConversionViewController() override;

  /// Reads the catalog at `path` and shows its summary; `mode` says whether it may be converted.
  /// The tab of `destination` is chosen when it is shown, else the usual one.
  void openCatalog(const QString& path, ConversionViewMode mode = ConversionViewMode::Conversion,
                   std::int64_t estimatedSize = 0, bool dropped = false, const std::string& destination = {});
  /// Called to leave the screen (the back buttons, the main button once finished).
  std::function<void()> completionHandler;

  ConversionState idleState() const { return idleState_; }
  ConversionViewMode displayMode() const { return displayMode_; }
  BottomViewType currentBottomViewType() const { return bottomViewType_; }
  bool goBackState() const { return goBackState_; }
  const app::Destination* catalogTypeDestination() const { return destination_; }
  std::optional<kit::CatalogType> sourceCatalogType() const { return sourceKind_; }
  SettingsViewController* currentSettingsViewController() const;
  SettingsViewController* settingsPane(const std::string& destination) const;
  const std::optional<app::SessionReport>& lastReport() const { return report_; }
  QString destinationFolder() const { return destinationURL_; }
  const app::LoadingViewState& loadingState() const { return loading_; }
  /// Whether a catalog was read and its summary shown.
  bool isPrepared() const { return prepared_; }
  /// Whether the window is short enough for the summary to give up its chart and large counters.
  bool isCompact() const { return compact_; }

  /// The main button.
  void convertCatalog();
  void cancelConversion();
  void selectDestinationTab(const std::string& name);
  /// The browse action of the destination page: runs the chooser and shows the chosen path.
  void browseDestination();
  void backToSettings();
  void enableConversionAction();
  /// Scrolls the result table to the row of `category` and lights it up; nothing without such a row.
  void showIssues(kit::CatalogCreatorIssueCategory category);
  /// Shows a progress event of the run.
  void showProgress(const app::SessionProgress& progress);
  /// The close guard: true to close now; while a run goes on it asks, then cancels and waits.
  bool mayClose();

 Q_SIGNALS:
  void catalogPrepared();
  /// A run of the catalog named `name` has started.
  void conversionStarted(const QString& name);
  void conversionEnded();
  void stateChanged();
  /// A pre-flight alert is shown and waits for its answer.
  void questionShown(const QString& id);

 private:
  void buildViews();
  QWidget* buildTopBar();
  QWidget* buildSummary();
  QWidget* buildTabs();
  QWidget* buildOptionsPage();
  QWidget* buildProgressPage();
  QWidget* buildFinishedPage();
  QWidget* buildErrorPage();
  void buildOverlays();
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void layoutOverlays();
  /// The answers to the relayout notifications of the tab area and the result table.
  void refreshHorizontal();
  void refreshVertical();
  void applyCompactLayout();

  void setIdleState(ConversionState state);
  void setBottomView(BottomViewType type);
  void setGoBackState(bool enabled);
  void applyDisplayMode();
  void setConvertButton(const QString& title, const QString& tooltip, bool enabled);
  void setConvertButtonEnabled(bool enabled);
  void resetCounters();
  void hideLoadingView();
  void showCatalogSummary(const app::CatalogAnalysis& analysis);
  void showCatalogError(const QString& message);
  void refreshEstimatedSize();
  void updateTabs();
  void goToDestinationStep();
  void startConversion();
  /// Runs the session into the export folder `folder`.
  void runSession(const QString& folder);
  void showQuestion(const app::SessionQuestion& question);
  void answerQuestion(std::optional<std::string> answer);
  /// The "Locate…" of the row `index` of the question shown: asks for the folder, keeps it for the
  /// catalog and checks again.
  void locate(std::size_t index);
  void applyLocatedFolders();
  void onSessionEnded(const app::SessionReport& report);
  /// Removes the export folder the screen made for the run when the run left it empty.
  void removeEmptyExportFolder();
  void showFinished(const app::SessionReport& report);
  /// `left`: what the clean-up after the cancel could not remove.
  void showCancelledState(const std::vector<std::string>& left);
  /// `began`: the run wrote something before it failed; else it did not start.
  void showRunError(const QString& title, const QString& message, const QString& detail, bool began);
  void fillResultTable(const kit::CatalogCreatorResult* result);
  void resizeResultRows();
  void openConvertedCatalog();
  void openBuildLogs();
  /// Draws `kindBars_` into the bars and check marks of the progress page.
  void showKindBars();
  void joinWorker();
  QString catalogDisplayName() const;
  QString chooseFolder(const QString& title, const QString& confirm, const QString& start) const;

  DesktopServices services_;
  QString sourcePath_;
  std::optional<kit::CatalogType> sourceKind_;
  std::optional<app::CatalogAnalysis> analysis_;
  const app::Destination* destination_ = nullptr;
  ConversionState idleState_ = ConversionState::idle;
  ConversionViewMode displayMode_ = ConversionViewMode::AnalysisOnly;
  BottomViewType bottomViewType_ = BottomViewType::BottomViewOptions;
  bool goBackState_ = true;
  bool prepared_ = false;
  bool cancelling_ = false;
  bool compact_ = false;
  /// The run stops at its question to check again with a folder just located.
  bool checkAgain_ = false;
  app::LoadingViewState loading_;
  app::PercentProgress percent_;
  app::KindProgressBars kindBars_;
  QString destinationURL_;
  QString chosenFolder_;
  QString openableURL_;
  std::optional<app::SessionReport> report_;
  std::optional<app::SessionQuestion> question_;
  std::int64_t loadGeneration_ = 0;
  std::string requestedDestination_;
  /// A catalog chosen while the run was stopping, opened once it has stopped.
  struct PendingOpen {
    QString path;
    ConversionViewMode mode;
    std::int64_t estimatedSize;
    bool dropped;
    std::string destination;
  };
  std::optional<PendingOpen> pendingOpen_;
  int formerSelectedRowId_ = -1;

  std::thread worker_;
  std::thread loader_;
  bool closing_ = false;
  std::shared_ptr<std::atomic<bool>> cancelFlag_;
  std::shared_ptr<std::promise<std::optional<std::string>>> pendingAnswer_;

  // Views, named as the tests find them.
  QWidget* topBar_ = nullptr;
  QPushButton* topBarBackButton_ = nullptr;
  QLabel* topBarCatalogToConvertImage_ = nullptr;
  ElidedLabel* catalogName_ = nullptr;
  ElidedLabel* topBarVolumeName_ = nullptr;
  QWidget* summary_ = nullptr;
  QLabel* masterCounterLabel_ = nullptr;
  std::map<QString, NumberScrollView*> counters_;
  std::map<QString, QLabel*> fields_;
  QLabel* lastOpenedLabel_ = nullptr;
  NumberScrollView* estimatedSizeView_ = nullptr;
  NumberScrollView* estimatedSizeUnitView_ = nullptr;
  NumberScrollView* estimatedTimeView_ = nullptr;
  TimelineDensityView* timelineView_ = nullptr;
  QWidget* converToTabHeader_ = nullptr;
  QLabel* convertToCaption_ = nullptr;
  DestinationTabBar* tabBar_ = nullptr;
  QStackedWidget* bottomTabView_ = nullptr;
  QStackedWidget* paneStack_ = nullptr;
  QScrollArea* paneScroll_ = nullptr;
  std::map<std::string, SettingsViewController*> panes_;
  QWidget* browsePage_ = nullptr;
  QLabel* destinationPath_ = nullptr;
  ElidedLabel* mainProgressLabel_ = nullptr;
  QLabel* mainPercentProgressLabel_ = nullptr;
  ImageMorphingView* mainProgressView_ = nullptr;
  QVBoxLayout* progressColumn_ = nullptr;
  /// One bar and one check mark per kind, in the order of app::ProgressKind.
  std::array<LinearProgressIndicator*, app::progressKindCount> kindProgressViews_{};
  std::array<QLabel*, app::progressKindCount> kindCheckmarks_{};
  AlertSheet* alertSheet_ = nullptr;
  QLabel* staticTextConverted_ = nullptr;
  QLabel* convertedIconProduct_ = nullptr;
  QLabel* convertedTextBottomLine_ = nullptr;
  std::map<QString, QPushButton*> statusImages_;
  QTableWidget* resultTable_ = nullptr;
  QLabel* noIssuesLabel_ = nullptr;
  FlatButton* openCatalogButton_ = nullptr;
  FlatButton* openInFinderButton_ = nullptr;
  FlatButton* openBuildLogsButton_ = nullptr;
  QLabel* errorLogo_ = nullptr;
  QLabel* errorMessage_ = nullptr;
  QLabel* errorDetail_ = nullptr;
  FlatButton* backButtonIfError_ = nullptr;
  FlatButton* previousStepButton_ = nullptr;
  FlatButton* convertButton_ = nullptr;
  QWidget* loadingView_ = nullptr;
  TeardownSpinnerView* spinnerView_ = nullptr;
  QLabel* loadingIcon_ = nullptr;
  QLabel* loadingCaption_ = nullptr;
  QWidget* convertView_ = nullptr;
  FlatButton* convertThisProjectButton_ = nullptr;
};

/// Keeps `action` disabled while `screen` runs a conversion, enabled in every other state: for the
/// menu items that would leave the screen or open another catalog.
void greyOutWhileRunning(QAction* action, ConversionViewController* screen);

}  // namespace tremoline::ui
