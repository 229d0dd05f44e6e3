/*
 * Takes one source catalog from opening through to a finished, cancelled or failed conversion.
 * Analysis runs on a loader thread and conversion on a worker thread; both hand their results back
 * as queued calls, so the widgets are updated on the screen's own thread. The idle state decides
 * what the single main button means, while the bottom view separately decides which page is shown.
 * A run passes through startConversion and runSession, then progress and question callbacks, and
 * ends in onSessionEnded, which joins the worker before it picks the ending. Cancelling only
 * raises a shared flag and releases a waiting question, so the state stays running until the
 * session has really stopped.
 */
#include "ui/conversion/conversion_view_controller.h"

#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

#include "app/app_settings.h"
#include "app/error_text.h"
#include "app/run_verdict.h"
#include "core/util/file_system_helpers.h"
#include "kit/model/catalog_volume.h"
#include "kit/support/kit_error.h"
#include "platform/apps/app_locator.h"
#include "platform/settings/settings.h"
#include "ui/conversion/alert_sheet.h"
#include "ui/conversion/conversion_resize_views.h"
#include "ui/conversion/destination_tab_bar.h"
#include "ui/conversion/elided_label.h"
#include "ui/conversion/preflight_alert.h"
#include "ui/conversion/result_cell.h"
#include "ui/conversion/settings_pane.h"
#include "ui/kit/animation.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/localized.h"
#include "ui/kit/palette.h"
#include "ui/kit/widgets.h"
#include "ui/platform/app_logger.h"
#include "ui/platform/notification_service.h"

namespace tremoline::ui {

namespace fs = std::filesystem;

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }
std::string utf8(const QString& s) { return s.toStdString(); }

// Reads the date as a count from the Unix epoch and cuts it to whole milliseconds. The result is
// in local time, so the day a caller takes from it is the local calendar day.
QDateTime toDateTime(const kit::CatalogInfo::Date& date) {
  using namespace std::chrono;
  return QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(date.time_since_epoch()).count());
}

// The word for what a destination writes: a folder tree or a catalog.
QString catalogOrFolder(const app::Destination* destination) {
  // A null destination is worded as a catalog.
  return uiText(destination != nullptr && destination->kind.isFolderTree() ? "ConversionController.Message.Folder"
                                                                           : "ConversionController.Message.Catalog");
}

}  // namespace

// The order matters: closing_ and the cancel flag are set before the join, so the session is told
// to stop before this thread waits for it. The loader has no such flag, so a running analysis is
// waited for to its end.
ConversionViewController::~ConversionViewController() {
  closing_ = true;
  if (cancelFlag_) *cancelFlag_ = true;
  joinWorker();
  if (loader_.joinable()) loader_.join();
}

// Releases a waiting question before joining, because the worker may be blocked on that answer
// while this thread would be blocked on the worker. It does not raise the cancel flag itself;
// callers do so first, or the join lasts as long as the conversion.
void ConversionViewController::joinWorker() {
  if (pendingAnswer_) {
    pendingAnswer_->set_value(std::nullopt);
    pendingAnswer_.reset();
  }
  if (worker_.joinable()) worker_.join();
}

// Prefers the chooser that takes a title and a confirm label; the fallback takes the start folder
// alone, so both texts are dropped there. With neither service the result is empty, which callers
// treat like a dismissed chooser.
QString ConversionViewController::chooseFolder(const QString& title, const QString& confirm,
                                               const QString& start) const {
  if (services_.chooseFolder) return services_.chooseFolder(title, confirm, start);
  return services_.chooseDestinationFolder ? services_.chooseDestinationFolder(start) : QString();
}

// ---------------------------------------------------------------------------------------------
// States

void ConversionViewController::setIdleState(ConversionState state) {
  // Stored before the button is set up, because setConvertButton reads idleState_ to pick its
  // icon. The signal goes out last, when button and state already agree.
  idleState_ = state;
  switch (state) {
    case ConversionState::idle:
      // In the idle state the button leads to the destination step, so it is usable only once an
      // analysis has succeeded.
      setConvertButton(uiText("ConversionController.Action.Browse"), uiText("ConversionController.Tooltip.Browse"),
                       prepared_);
      previousStepButton_->setVisible(false);
      break;
    case ConversionState::browse:
      // In the browse state the button starts the run and needs a chosen folder. Whoever changes
      // chosenFolder_ must set this state again to refresh the button.
      setConvertButton(uiText("ConversionController.Action.Convert"), uiText("ConversionController.Tooltip.Convert"),
                       !chosenFolder_.isEmpty());
      previousStepButton_->setVisible(true);
      break;
    case ConversionState::running:
      setConvertButton(uiText("ConversionController.Action.Cancel"), uiText("ConversionController.Tooltip.Cancel"),
                       true);
      previousStepButton_->setVisible(false);
      break;
    case ConversionState::finished:
      setConvertButton(uiText("ConversionController.Action.Done"), uiText("ConversionController.Tooltip.BackForNew"),
                       true);
      previousStepButton_->setVisible(false);
      break;
  }
  Q_EMIT stateChanged();
}

void ConversionViewController::setGoBackState(bool enabled) {
  // The top bar's way back is usable exactly when leaving is allowed: while the run goes on it is
  // greyed out, not a button that ignores its clicks.
  goBackState_ = enabled;
  topBarBackButton_->setEnabled(enabled);
}

void ConversionViewController::setBottomView(BottomViewType type) {
  bottomViewType_ = type;
  // The enum's number is the page index, so its order must match the order of the pages in the
  // stack.
  bottomTabView_->setCurrentIndex(static_cast<int>(type));
  const bool options = type == BottomViewType::BottomViewOptions;
  converToTabHeader_->setVisible(options && displayMode_ != ConversionViewMode::CannotConvert);
  // Layout waits for the next turn of the event loop, when the page switch has taken effect. With
  // this screen as context, the call is dropped if the screen is destroyed first.
  QTimer::singleShot(0, this, &ConversionViewController::layoutOverlays);
}

// Derives the visibility of button, tab header and convert view from the mode, and must be called
// again after displayMode_ or prepared_ changes. An analysis-only screen shows convertView_
// instead of the main button, and only once the catalog is prepared.
void ConversionViewController::applyDisplayMode() {
  const bool conversion = displayMode_ == ConversionViewMode::Conversion;
  const bool cannot = displayMode_ == ConversionViewMode::CannotConvert;
  convertButton_->setVisible(conversion);
  converToTabHeader_->setVisible(!cannot && bottomViewType_ == BottomViewType::BottomViewOptions);
  convertView_->setVisible(displayMode_ == ConversionViewMode::AnalysisOnly && prepared_);
  // Forces the error page whatever page was up. setBottomView does not call back into this method,
  // so the two cannot loop.
  if (cannot) setBottomView(BottomViewType::BottomViewError);
  layoutOverlays();
}

void ConversionViewController::setConvertButton(const QString& title, const QString& tooltip, bool enabled) {
  convertButton_->setIcon(icon(idleState_ == ConversionState::running ? "action-cancel" : "action-convert"));
  convertButton_->setText(title);
  convertButton_->setToolTip(tooltip);
  setConvertButtonEnabled(enabled);
}

void ConversionViewController::setConvertButtonEnabled(bool enabled) {
  convertButton_->setEnabled(enabled);
  fade(convertButton_, enabled ? 1.0 : 0.5, 0);
}

// Ends the loading view in one of two ways: at once when no mark is to fly, or with an animation
// that swaps the views only when the mark has landed.
void ConversionViewController::hideLoadingView() {
  loading_.hide();
  if (!loading_.flewIcon()) {
    loadingView_->setVisible(false);
    topBarCatalogToConvertImage_->setVisible(true);
    return;
  }
  // The mark flies from the middle of the loading view into the top bar, then the view goes.
  const QPoint from = loadingIcon_->mapTo(this, QPoint(0, 0));
  // Both ends of the flight are mapped into this screen's coordinates because the flying label is
  // a direct child of the screen, not of the loading view or the top bar.
  const QPoint to = topBarCatalogToConvertImage_->mapTo(this, QPoint(0, 0));
  auto* flying = new QLabel(this);
  flying->setObjectName("flyingCatalogIcon");
  flying->setScaledContents(true);
  flying->setPixmap(loadingIcon_->pixmap());
  flying->setGeometry(QRect(from, loadingIcon_->size()));
  flying->show();
  flying->raise();
  // Cleared only after its pixmap was copied to the flying label, so the mark is not seen twice.
  loadingIcon_->clear();
  // The label can be deleted before the animation reports its end, so the callback goes through a
  // guarded pointer.
  QPointer<QLabel> guard(flying);
  animateProperty(flying, "geometry", QRect(to, topBarCatalogToConvertImage_->size()), 800,
                  {{},
                   {},
                   [this, guard](bool) {
                     loadingView_->setVisible(false);
                     topBarCatalogToConvertImage_->setVisible(true);
                     if (guard) guard->deleteLater();
                   }},
                  QEasingCurve::InOutQuad);
  // Fades over the same 800 as the flight, so the background is gone when the mark arrives.
  fade(loadingView_, 0.0, 800, true);
}

// ---------------------------------------------------------------------------------------------
// Catalog

QString ConversionViewController::catalogDisplayName() const {
  // The analysed catalog's own name wins. Before an analysis, the file name is used up to its last
  // dot: "Trip.2024.cat" gives "Trip.2024".
  if (analysis_) return text(analysis_->info.catalogName());
  return QFileInfo(sourcePath_).completeBaseName();
}

void ConversionViewController::applyLocatedFolders() {
  // The folders located for this catalog, and only those: another catalog's moved disk is not this one's.
  if (services_.located && !sourcePath_.isEmpty())
    services_.located->applyTo(utf8(sourcePath_), kit::catalogVolumeService());
}

// Clears what belonged to the previous catalog, shows the loading state and starts the analysis.
// The outcome arrives later in showCatalogSummary or showCatalogError, so callers must wait for
// catalogPrepared before relying on the catalog. A call during a run that is not being cancelled
// is ignored.
void ConversionViewController::openCatalog(const QString& path, ConversionViewMode mode, std::int64_t estimatedSize,
                                           bool dropped, const std::string& destination) {
  if (idleState_ == ConversionState::running) {
    // The way back is open while a run stops: a catalog chosen meanwhile opens once the stop is done
    // rather than being lost. During the run itself every route here is greyed out.
    if (cancelling_) {
      // One request is held at a time: choosing a second catalog while the stop is under way
      // replaces the first. onSessionEnded picks it up.
      pendingOpen_ = PendingOpen{path, mode, estimatedSize, dropped, destination};
      mainProgressLabel_->setFullText(
          uiFormat("ConversionController.Progress.OpensOnceCancelled", {utf8(QFileInfo(path).completeBaseName())}));
    }
    return;
  }
  pendingOpen_.reset();
  requestedDestination_ = destination;
  // Assigning to a std::thread that is still joinable ends the program, so the previous loader is
  // joined first. This blocks the screen until an earlier analysis has finished.
  if (loader_.joinable()) loader_.join();
  // Compared as absolute paths, so reopening the same catalog by a relative path keeps the name
  // typed for it.
  const QString opened = QFileInfo(path).absoluteFilePath();
  if (opened != sourcePath_) {
    // A name typed for the last catalog named that catalog: this one is named after itself again.
    for (auto& [name, pane] : panes_) {
      if (pane->destination().offers("name") && !pane->conversionOptions().fileConvertedName.empty())
        pane->setValue("name", "");
    }
  }
  sourcePath_ = opened;
  sourceKind_.reset();
  analysis_.reset();
  prepared_ = false;
  report_.reset();
  destinationURL_.clear();
  displayMode_ = mode;
  alertSheet_->dismiss();
  // Marks results of earlier loads as stale. If catalog A was loaded as generation 4 and B as 5,
  // A's queued result still carries 4, no longer matches, and is dropped.
  const auto generation = ++loadGeneration_;
  catalogName_->setFullText(QFileInfo(sourcePath_).completeBaseName());
  topBarVolumeName_->setFullText(QDir::toNativeSeparators(QFileInfo(sourcePath_).absolutePath()));
  topBarCatalogToConvertImage_->setPixmap(iconPixmap("kind-catalog", 40));
  resetCounters();
  setBottomView(BottomViewType::BottomViewOptions);
  // prepared_ is already false here, so this leaves the main button disabled until
  // showCatalogSummary sets the state again.
  setIdleState(ConversionState::idle);
  mainProgressLabel_->setFullText({});
  kindBars_.hide();
  showKindBars();
  // The loading view shows unless the selection is small.
  const bool small = app::isSmallSelection(estimatedSize, dropped);
  loading_.show(small, false);
  // A small selection shows no loading view; a fade back to opaque would show it again.
  if (loading_.visible()) fade(loadingView_, 1.0, 0);
  loadingView_->setVisible(loading_.visible());
  loadingIcon_->clear();
  loadingCaption_->setVisible(true);
  timelineView_->setVisible(loading_.timelineVisible() && !compact_);
  topBarCatalogToConvertImage_->setVisible(loading_.topBarIconVisible());
  applyDisplayMode();
  // Applied before the loader starts, so the located folders are in place when the analysis
  // begins.
  applyLocatedFolders();
  QPointer<ConversionViewController> self(this);
  const std::string source = utf8(sourcePath_);
  // The setting is read here, on the screen's thread, and passed to the loader as a plain value.
  const bool skipFileMetadata =
      services_.settings != nullptr && app::AppSettings(*services_.settings).skipReadingIOProperties();
  // The loader works on copies of the path, the generation and the setting, so later changes to
  // the screen's fields do not reach a running analysis.
  loader_ = std::thread([self, source, generation, skipFileMetadata] {
    std::optional<app::CatalogAnalysis> analysis;
    QString error;
    try {
      // An exception leaving a thread function ends the program, so a failed analysis is turned
      // into text and reported through the same queued call as a success.
      analysis = app::analyseCatalog(source, skipFileMetadata);
    } catch (const std::exception& e) {
      error = QString::fromStdString(kit::localizedDescriptionOf(e));
    }
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, generation, analysis = std::move(analysis), error] {
          // Checked again on the screen's thread: between queueing and running, the screen may
          // have gone or another catalog may have been opened.
          if (!self || self->loadGeneration_ != generation) return;
          if (analysis) {
            self->showCatalogSummary(*analysis);
          } else {
            self->showCatalogError(error);
          }
        },
        Qt::QueuedConnection);
  });
}

// Leaves analysis_ empty and prepared_ false, as openCatalog set them, so no conversion can be
// started from here. catalogPrepared is emitted for a failure too; listeners must not take it to
// mean that the catalog is usable.
void ConversionViewController::showCatalogError(const QString& message) {
  loading_.hide();
  loadingView_->setVisible(false);
  timelineView_->setVisible(!compact_);
  topBarCatalogToConvertImage_->setVisible(true);
  displayMode_ = ConversionViewMode::CannotConvert;
  errorMessage_->setText(uiText("ConversionController.Error.CannotLoadCatalog"));
  errorDetail_->setText(message.isEmpty() ? uiText("No error details were available.") : message);
  lastOpenedLabel_->setText(uiText("ConversionController.Label.LastEditError"));
  applyDisplayMode();
  setBottomView(BottomViewType::BottomViewError);
  Q_EMIT catalogPrepared();
}

void ConversionViewController::showCatalogSummary(const app::CatalogAnalysis& analysis) {
  if (const auto json = analysis.info.toJSON()) TREMOLINE_APP_LOG(debug, "Catalog info \n " + *json + "\n");
  // Analysis, kind and prepared_ are set before anything else because the name, the tabs, the
  // estimate and the button state below all read them.
  analysis_ = analysis;
  sourceKind_ = analysis.info.type;
  prepared_ = true;
  // The mark of the kind goes into the loading view, and flies to the top bar as the view goes.
  if (loading_.visible()) {
    // A kind without an icon of its own has no mark to fly. The loading view is told so here, and
    // hideLoadingView then asks it which ending to use.
    const auto mark = kindIconName(*sourceKind_);
    loading_.show(false, mark.has_value());
    if (mark) loadingIcon_->setPixmap(iconPixmap(*mark, 130));
  }
  topBarCatalogToConvertImage_->setPixmap(iconPixmap(kindIconNameOrGeneric(*sourceKind_), 40));
  catalogName_->setFullText(catalogDisplayName());
  topBarVolumeName_->setFullText(kindTitle(sourceKind_->name()) + " · " +
                                 QDir::toNativeSeparators(QFileInfo(sourcePath_).absolutePath()));
  hideLoadingView();
  timelineView_->setVisible(!compact_);

  const auto panel = app::summaryPanel(analysis.info);
  masterCounterLabel_->setText(uiText(panel.pairs ? "MASTERS (in PAIRS)" : "MASTERS"));
  counters_["masterCounterView"]->setText(text(panel.masterCounter));
  // With pairs, the text before the bracket is kept and the pair count added anew: a counter of
  // "120(35)" with pairs of "35" shows as "120 (35)". Without a bracket, find returns npos and
  // substr keeps the whole counter.
  fields_["masterCounterTextField"]->setText(
      panel.pairs ? text(panel.masterCounter.substr(0, panel.masterCounter.find('('))) + " (" + text(*panel.pairs) + ")"
                  : text(panel.masterCounter));
  counters_["versionCounterView"]->setText(text(panel.versions));
  fields_["versionCounterTextField"]->setText(text(panel.versions));
  // A missing video count means unknown, not zero, and is shown with its own mark.
  counters_["videoCounterView"]->setText(panel.videos ? text(*panel.videos) : app::SummaryPanel::unknownCount);
  if (panel.videos) fields_["videoCounterTextField"]->setText(text(*panel.videos));
  counters_["cloudMasterCounterView"]->setText(text(panel.cloud));
  fields_["cloudMasterCounterTextField"]->setText(text(panel.cloud));
  counters_["albumCounterView"]->setText(text(panel.albums));
  fields_["albumCounterTextField"]->setText(text(panel.albums));
  counters_["faceCounterView"]->setText(text(panel.faces));
  fields_["faceCounterTextField"]->setText(text(panel.faces));
  const QLocale locale;
  // Field names are built from prefix and part, such as "startDate" and "MonthField", so both
  // dates share this code. A missing date puts a dash in all three fields, so no day of an earlier
  // catalog stays behind.
  const auto showDate = [&](const QString& prefix, const std::optional<kit::CatalogInfo::Date>& date) {
    if (!date) {
      for (const char* part : {"YearField", "MonthField", "DayField"}) fields_[prefix + part]->setText("-");
      return;
    }
    const QDate day = toDateTime(*date).date();
    fields_[prefix + "YearField"]->setText(QString::number(day.year()));
    fields_[prefix + "MonthField"]->setText(locale.standaloneMonthName(day.month(), QLocale::ShortFormat));
    fields_[prefix + "DayField"]->setText(QString::number(day.day()));
  };
  showDate("startDate", panel.startDate);
  showDate("endDate", panel.endDate);
  lastOpenedLabel_->setText(
      panel.lastEditDate
          ? uiFormat("ConversionController.Label.LastEdit",
                     {utf8(locale.toString(toDateTime(*panel.lastEditDate).date(), QLocale::ShortFormat))})
          : uiText("ConversionController.Label.LastEditUnknown"));
  timelineView_->setShowYearLabels(true);
  timelineView_->setDensityFunction(analysis.countOnDates);
  // A summary that cannot be cached is only reported in the progress line; the catalog stays open
  // and convertible.
  if (services_.cache) {
    if (const auto problem = app::cacheSummary(utf8(sourcePath_), analysis, *services_.cache)) {
      mainProgressLabel_->setFullText(text(*problem));
    }
  }

  // The panes learn the source kind before a tab is selected and before the estimate reads their
  // options.
  for (auto& [name, pane] : panes_) pane->setSourceCatalogType(sourceKind_);
  const app::Destination* preferred =
      requestedDestination_.empty() ? nullptr : services_.table->find(std::string_view(requestedDestination_));
  // A destination named by the caller comes first. An empty or unknown name gives null here and
  // falls back to the default from the settings; destinationTabs makes the final choice from that
  // wish and the source kind.
  if (preferred == nullptr && services_.settings != nullptr)
    preferred = app::AppSettings(*services_.settings).defaultDestination(*services_.table);
  const auto tabs = app::destinationTabs(*services_.table, sourceKind_, preferred);
  destination_ = tabs.selected;
  updateTabs();
  setIdleState(ConversionState::idle);
  applyDisplayMode();
  refreshEstimatedSize();
  Q_EMIT catalogPrepared();
}

// Works out the tabs again for the current source kind and takes over the selection that comes
// back, so destination_ can change here or become null. Code that uses it afterwards has to read
// it again.
void ConversionViewController::updateTabs() {
  const auto tabs = app::destinationTabs(*services_.table, sourceKind_, destination_);
  for (const auto& tab : tabs.tabs) tabBar_->setTabVisible(tab.destination->name, tab.visible);
  destination_ = tabs.selected;
  tabBar_->select(destination_ != nullptr ? destination_->name : std::string());
  // During the browse step the stack shows the destination page, and switching to a settings pane
  // would throw the user out of that step.
  if (destination_ != nullptr && idleState_ != ConversionState::browse) {
    paneStack_->setCurrentWidget(panes_[destination_->name]);
  }
  // A folder tree is not a catalog that an application could open, so the button is hidden for it.
  openCatalogButton_->setVisible(destination_ != nullptr && !destination_->kind.isFolderTree());
  QTimer::singleShot(0, this, &ConversionViewController::layoutOverlays);
}

// Combines the sizes found by the analysis with the options of the current pane, so it has to run
// again when either changes. Before an analysis, or without a destination, the shown figures are
// left as they are.
void ConversionViewController::refreshEstimatedSize() {
  if (!analysis_ || destination_ == nullptr) return;
  const auto* pane = panes_[destination_->name];
  const auto result = app::estimate(analysis_->masterSizes, analysis_->videoSizes,
                                    app::summaryPanel(analysis_->info).versionsCount, pane->conversionOptions());
  estimatedSizeUnitView_->setText(text(result.unit), false);
  estimatedSizeView_->setText(text(result.size), analysis_->masterSizes.has_value());
  estimatedTimeView_->setText(text(result.time), analysis_->masterSizes.has_value());
}

// Null whenever the page on top is not a settings pane, so callers must check.
SettingsViewController* ConversionViewController::currentSettingsViewController() const {
  return qobject_cast<SettingsViewController*>(paneStack_->currentWidget());
}

// Uses find because the index operator would add an empty entry for an unknown name; such a name
// gives null.
SettingsViewController* ConversionViewController::settingsPane(const std::string& destination) const {
  const auto found = panes_.find(destination);
  return found == panes_.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------------------------
// Actions

void ConversionViewController::selectDestinationTab(const std::string& name) {
  if (idleState_ == ConversionState::running) return;
  const auto* destination = services_.table->find(name);
  if (destination == nullptr) return;
  // The table is asked whether this destination can be had for the source. If it answers with
  // another one, the request is dropped and the current tab stays.
  const auto tabs = app::destinationTabs(*services_.table, sourceKind_, destination);
  if (tabs.selected == nullptr || tabs.selected->name != name) return;
  destination_ = destination;
  // Leaves the browse step first: while the state is browse, updateTabs does not bring the
  // settings pane to the front.
  setIdleState(ConversionState::idle);
  setBottomView(BottomViewType::BottomViewOptions);
  updateTabs();
  paneStack_->setCurrentWidget(panes_[name]);
  refreshEstimatedSize();
}

// Turns an analysis-only screen into one that converts, which swaps convertView_ for the main
// button without analysing again.
void ConversionViewController::enableConversionAction() {
  displayMode_ = ConversionViewMode::Conversion;
  applyDisplayMode();
}

// Steps back from the destination page or from an ending. chosenFolder_ is kept, so going forward
// again offers the same folder.
void ConversionViewController::backToSettings() {
  if (idleState_ == ConversionState::running) return;
  setIdleState(ConversionState::idle);
  setBottomView(BottomViewType::BottomViewOptions);
  if (destination_ != nullptr) paneStack_->setCurrentWidget(panes_[destination_->name]);
}

// The one main button means something else in each state: go to the destination step, start,
// cancel, or leave the screen. Since cancelling keeps the state at running, a further call reaches
// cancelConversion, which ignores it.
void ConversionViewController::convertCatalog() {
  switch (idleState_) {
    case ConversionState::finished:
      if (completionHandler) completionHandler();
      break;
    case ConversionState::running:
      cancelConversion();
      break;
    case ConversionState::browse:
      startConversion();
      break;
    case ConversionState::idle:
      goToDestinationStep();
      break;
  }
}

void ConversionViewController::goToDestinationStep() {
  if (!prepared_ || destination_ == nullptr) return;
  // A folder chosen earlier on this screen wins; the one kept in the settings only fills an empty
  // choice.
  if (chosenFolder_.isEmpty() && services_.settings != nullptr) {
    if (const auto last = app::AppSettings(*services_.settings).lastOutputFolder()) chosenFolder_ = text(*last);
  }
  destinationPath_->setText(QDir::toNativeSeparators(chosenFolder_));
  destinationPath_->setVisible(!chosenFolder_.isEmpty());
  paneStack_->setCurrentWidget(browsePage_);
  setBottomView(BottomViewType::BottomViewOptions);
  // Set after the folder is filled in, because this is where the button is enabled or disabled by
  // it.
  setIdleState(ConversionState::browse);
}

void ConversionViewController::browseDestination() {
  // A chooser dismissed a moment ago cleared the choice, not the folder kept from the last one.
  QString start = chosenFolder_;
  if (start.isEmpty() && services_.settings != nullptr) {
    if (const auto last = app::AppSettings(*services_.settings).lastOutputFolder()) start = text(*last);
  }
  // Emptied before the chooser opens, so a dismissed chooser leaves no destination and the button
  // disabled. The former folder lives on only as the chooser's starting point.
  chosenFolder_.clear();
  const QString title =
      uiFormat("ConversionController.DestinationPrompt",
               {destination_ != nullptr ? utf8(kindTitle(destination_->kind.name())) : std::string()});
  const QString chosen = chooseFolder(title, uiText("ConversionController.Action.ChooseDestination"), start);
  destinationPath_->setVisible(true);
  destinationPath_->setText(QDir::toNativeSeparators(chosen));
  if (chosen.isEmpty()) {
    setIdleState(ConversionState::browse);
    setGoBackState(true);
    return;
  }
  // Kept as an absolute path, so neither this run nor the remembered setting depends on the
  // working directory.
  chosenFolder_ = QFileInfo(chosen).absoluteFilePath();
  if (services_.settings != nullptr) app::AppSettings(*services_.settings).setLastOutputFolder(utf8(chosenFolder_));
  setIdleState(ConversionState::browse);
}

void ConversionViewController::startConversion() {
  // A start without a folder opens the chooser once. The second check tells a dismissed chooser,
  // which ends the start, from a folder just picked.
  if (chosenFolder_.isEmpty()) {
    browseDestination();
    if (chosenFolder_.isEmpty()) return;
  }
  // A joinable worker means the last run has not yet been taken in by onSessionEnded; starting
  // another would assign over a live thread.
  if (destination_ == nullptr || worker_.joinable()) return;
  fs::path folder;
  try {
    // The run gets a new folder of its own inside the chosen one. It is made before any state
    // changes, so a failure here only raises an alert and leaves the screen on the destination
    // step.
    folder = core::createUniqueDirectory(utf8(chosenFolder_), app::exportFolderName());
  } catch (const std::exception& e) {
    if (services_.alert) {
      services_.alert(uiText("ConversionController.Alert.Title.UnknownError"),
                      uiFormat("ConversionController.Alert.Message.UnknownError", {std::string(e.what())}));
    }
    return;
  }
  report_.reset();
  cancelling_ = false;
  setGoBackState(false);
  percent_.reset();
  mainPercentProgressLabel_->setText("0%");
  // sourceKind_ has a value here because the browse step is entered only when prepared_ is true,
  // and showCatalogSummary sets both together.
  mainProgressView_->setImages(iconPixmap(kindIconNameOrGeneric(*sourceKind_), 96),
                               iconPixmap(kindIconNameOrGeneric(destination_->kind), 96));
  mainProgressView_->setProgress(0);
  kindBars_.start();
  showKindBars();
  setBottomView(BottomViewType::BottomViewProgress);
  // Must come before the session starts, since showProgress drops events in any other state.
  setIdleState(ConversionState::running);
  Q_EMIT conversionStarted(catalogName_->fullText());
  runSession(QString::fromStdString(folder.string()));
}

// Builds the request and starts the worker. It is called by startConversion and again by
// onSessionEnded when a folder was located, so it neither creates the folder nor sets the running
// state. The previous worker must have been joined before the call.
void ConversionViewController::runSession(const QString& folder) {
  destinationURL_ = folder;
  mainProgressLabel_->setFullText(uiText("ConversionController.Progress.Preparing"));
  applyLocatedFolders();
  app::SessionRequest request;
  request.sourcePath = utf8(sourcePath_);
  request.destination = destination_->name;
  request.settings = app::settingsFor(*destination_, panes_[destination_->name]->conversionOptions(), sourceKind_);
  request.outputFolder = utf8(folder);
  request.table = services_.table;
  // Each run gets its own flag, so a cancel meant for an earlier run cannot stop this one. Shared
  // ownership keeps it alive for the worker's callbacks.
  cancelFlag_ = std::make_shared<std::atomic<bool>>(false);
  request.cancelRequested = [flag = cancelFlag_] { return flag->load(); };

  QPointer<ConversionViewController> self(this);
  auto flag = cancelFlag_;
  app::ConversionSession::Observer observer;
  // The throttle runs on the worker and drops events before they are queued, so a fast run does
  // not flood the screen's event loop. It is held by a shared pointer so that copies of the
  // observer keep one common state.
  observer.progress = [self,
                       throttle = std::make_shared<app::ProgressThrottle>()](const app::SessionProgress& progress) {
    if (!throttle->pass(progress)) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, progress] {
          if (self) self->showProgress(progress);
        },
        Qt::QueuedConnection);
  };
  observer.stateChanged = [](app::SessionState state) {
    if (state == app::SessionState::running) {
      TREMOLINE_APP_LOG(info, "The conversion controller confirms that the coordinator completed the preparation");
    }
  };
  // A question waits on the conversion's thread until the user answers its alert.
  observer.answer = [self, flag](const app::SessionQuestion& question) -> std::optional<std::string> {
    // Called on the worker and blocks it. The promise travels to the screen's thread, where it
    // becomes pendingAnswer_ and is later fulfilled by answerQuestion, cancelConversion or
    // joinWorker. No value means that the question stays unanswered.
    if (!self || flag->load()) return std::nullopt;
    auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
    auto answer = promise->get_future();
    QMetaObject::invokeMethod(
        self.data(),
        [self, promise, question] {
          if (!self) return promise->set_value(std::nullopt);
          self->pendingAnswer_ = promise;
          self->showQuestion(question);
        },
        Qt::QueuedConnection);
    // Waits in steps of 50 ms so that a cancel is noticed even if nobody fulfils the promise.
    // After a cancel the screen gets another 500 ms to do so; the worker then returns without an
    // answer, about 550 ms after the flag at the latest.
    while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      if (flag->load() || !self) {
        // The screen fulfils the promise when it goes or cancels; waiting on is safe.
        if (answer.wait_for(std::chrono::milliseconds(500)) == std::future_status::ready) break;
        return std::nullopt;
      }
    }
    return answer.get();
  };
  // The session is built, run and destroyed on the worker, and only its report crosses over. The
  // lambda is mutable because it moves the captured request and observer into the session.
  worker_ = std::thread([self, request = std::move(request), observer = std::move(observer)]() mutable {
    app::ConversionSession session(std::move(request), std::move(observer));
    auto report = session.convert();
    QMetaObject::invokeMethod(
        self.data(),
        [self, report = std::move(report)] {
          if (self) self->onSessionEnded(report);
        },
        Qt::QueuedConnection);
  });
}

void ConversionViewController::showQuestion(const app::SessionQuestion& question) {
  // Kept while the alert is up, because locate needs its list of items. answerQuestion and
  // cancelConversion clear it.
  question_ = question;
  setBottomView(BottomViewType::BottomViewProgress);
  const auto located = services_.located ? services_.located->catalog(utf8(sourcePath_)) : app::LocatedCatalog{};
  // Folders located earlier for this catalog go into the alert, so it can take account of what has
  // already been found.
  const auto alert = preflightAlert(question, sourceKind_, located);
  alertSheet_->setProperty("questionId", text(question.id));
  alertSheet_->present(alert.style, alert.title, alert.message, alert.buttons, alert.rows, alert.escape);
  mainProgressLabel_->setFullText(uiText("ConversionController.Progress.Question"));
  Q_EMIT questionShown(text(question.id));
}

// Passes the user's choice to the waiting worker. The worker may go on as soon as the value is
// set, so the screen is brought up to date first. A promise takes one value only, hence the reset
// right after it.
void ConversionViewController::answerQuestion(std::optional<std::string> answer) {
  question_.reset();
  if (alertSheet_->isVisible()) alertSheet_->dismiss();
  mainProgressLabel_->setFullText(uiText("ConversionController.Progress.Preparing"));
  if (pendingAnswer_) {
    pendingAnswer_->set_value(std::move(answer));
    pendingAnswer_.reset();
  }
}

// Lets the user point to the new place of a volume or folder named in the current question, then
// has the checks run again. Without a question, or with an index past its list, nothing happens.
void ConversionViewController::locate(std::size_t index) {
  if (!question_ || index >= question_->locatable.size()) return;
  // Copied rather than referenced, so it stays valid if question_ is cleared while the chooser is
  // open.
  const auto item = question_->locatable[index];
  const bool volume = item.kind == app::LocatableItem::Kind::volume;
  const QString title = volume ? uiFormat("Alert.Conversion.Locate.Volume", {item.name})
                               : uiFormat("Alert.Conversion.Locate.Folder", {item.name});
  const auto located = services_.located ? services_.located->catalog(utf8(sourcePath_)) : app::LocatedCatalog{};
  QString start;
  if (volume) {
    // A volume located before opens the chooser at that place; a folder item gives the chooser no
    // starting point.
    if (const auto found = located.volumes.find(item.name); found != located.volumes.end()) start = text(found->second);
  }
  // The ellipsis of a menu-style label is removed, so "Locate…" would read "Locate" on the
  // chooser's own button.
  const QString folder = chooseFolder(title, uiText("Action.Locate").remove(QChar(0x2026)), start);
  if (folder.isEmpty()) return;  // the alert stays as it was
  if (!services_.located) return;
  try {
    if (volume) {
      services_.located->locateVolume(utf8(sourcePath_), item.name, utf8(folder));
    } else {
      services_.located->locateFolder(utf8(sourcePath_), item.name, utf8(folder));
    }
  } catch (const std::invalid_argument& e) {
    // An invalid argument means that the folder was not accepted: the question stays open and
    // another can be tried. Other errors fall to the next handler and do not stop the new check.
    if (services_.alert) {
      services_.alert(uiText("ConversionController.Alert.Title.UnknownError"),
                      uiFormat("ConversionController.Alert.Message.UnknownError", {std::string(e.what())}));
    }
    return;
  } catch (const std::exception& e) {
    // Not kept for the next run, but it holds for this one.
    mainProgressLabel_->setFullText(text(e.what()));
  }
  applyLocatedFolders();
  // The checks run again with the folder found: the session stops at this question and starts over.
  checkAgain_ = true;
  // Ends the current session without an answer. onSessionEnded sees checkAgain_ together with the
  // unanswered outcome and starts the run again instead of showing a cancel.
  answerQuestion(std::nullopt);
}

void ConversionViewController::showProgress(const app::SessionProgress& progress) {
  // Events already queued can arrive after a cancel or after the end; they must not overwrite the
  // text shown for those.
  if (idleState_ != ConversionState::running || cancelling_) return;
  // An event without the whole run's fraction leaves the ring and the percentage where they are.
  if (progress.fraction) {
    // The ring takes a fraction and the label a percentage, so 0.42 is passed on as 42. The label
    // is touched only when the update returns a text to show.
    const double fraction = app::mainProgress(progress);
    mainProgressView_->setProgress(fraction);
    if (const auto shown = percent_.update(fraction * 100)) mainPercentProgressLabel_->setText(text(*shown));
  }
  kindBars_.apply(progress);
  showKindBars();
  // Phases other than "reading" are all worded as writing.
  QString line = uiText(progress.phase == "reading" ? "ConversionController.Progress.Reading"
                                                    : "ConversionController.Progress.Writing");
  if (progress.message) line += "  " + text(*progress.message);
  mainProgressLabel_->setFullText(line);
}

// Asks the run to stop and returns at once. The state stays running until onSessionEnded arrives,
// so a second start is impossible meanwhile, while the way back is opened so that another catalog
// can be chosen. Repeated calls do nothing.
void ConversionViewController::cancelConversion() {
  if (idleState_ != ConversionState::running || cancelling_) return;
  cancelling_ = true;
  // Without this, a cancel right after a located folder could end as unanswered and be taken for a
  // wish to check again.
  checkAgain_ = false;
  setConvertButton(uiText("ConversionController.Action.Cancelling"), uiText("ConversionController.Tooltip.Canceling"),
                   false);
  setGoBackState(true);
  alertSheet_->dismiss();
  question_.reset();
  // Raised before the question is released, so the worker already finds the flag set when it wakes
  // up.
  if (cancelFlag_) *cancelFlag_ = true;
  if (pendingAnswer_) {
    pendingAnswer_->set_value(std::nullopt);
    pendingAnswer_.reset();
  }
}

// The single place where a run's end is taken in, on the screen's thread. The join is short
// because posting this report was the worker's last act.
void ConversionViewController::onSessionEnded(const app::SessionReport& report) {
  if (worker_.joinable()) worker_.join();
  // While closing, mayClose or the destructor handles the end itself, and the widgets should no
  // longer change.
  if (closing_) return;
  report_ = report;
  // The wish to check again is used up by the first report, whatever its outcome. A restart
  // returns before conversionEnded is emitted, so listeners see the repeated checks as one run.
  if (std::exchange(checkAgain_, false) && !cancelling_ && report.outcome == app::SessionOutcome::unanswered) {
    // Into the same, still empty, export folder.
    runSession(destinationURL_);
    return;
  }
  // A question answered with a stop, or left by a cancel, ends as a cancel does.
  const bool stopped = report.outcome == app::SessionOutcome::cancelled ||
                       (report.outcome == app::SessionOutcome::refused && report.stoppedAt) ||
                       report.outcome == app::SessionOutcome::unanswered ||
                       (cancelling_ && report.outcome == app::SessionOutcome::refused);
  // Taken out now but opened only at the end, because openCatalog clears destinationURL_, which
  // the clean-up below still needs.
  auto pending = std::exchange(pendingOpen_, std::nullopt);
  if (report.outcome == app::SessionOutcome::completed) {
    showFinished(report);
  } else if (stopped) {
    const auto outcome = app::cleanUpCancelledRun(utf8(destinationURL_));
    // Writes the line that names what was left behind; the alert for a waiting catalog further
    // down reads its text from that label, so this call has to come first.
    showCancelledState(outcome.left);
    if (!outcome.cleaned && services_.alert) {
      services_.alert(uiText("ConversionController.Alert.Title.DestinatyionNotCleaned"),
                      uiText("ConversionController.Alert.Message.DestinatyionNotCleaned") + "\n\n" +
                          text(outcome.error.value_or("")));
    } else if (pending && !outcome.left.empty() && services_.alert) {
      // The catalog chosen meanwhile takes the screen: what the stop left behind is said before it goes.
      services_.alert(uiText("ConversionController.Alert.Title.DestinatyionNotCleaned"),
                      mainProgressLabel_->fullText());
    }
  } else {
    QString reason = text(app::plainErrorText(report.message));
    // The session words its folder as the command line's option; here it is the folder made for the run.
    if (reason.startsWith("--out ")) {
      // Cutting five characters removes "--out" but keeps the space after it, so "--out /x is
      // full" becomes the folder's label followed by " /x is full".
      reason = uiText("ConversionController.Message.ExportFolder") + reason.mid(5);
    } else if (reason.startsWith("--")) {
      // A setting the pane gave is named by the pane's own label, not by a flag the user never saw.
      const int space = reason.indexOf(' ');
      // The part before the first space is looked up as a flag. Without a space the position is -1
      // and the reason stays as it was, as it does for a flag the table does not know.
      if (const auto* option = app::DestinationTable::optionForFlag(utf8(reason.left(space))); option && space > 0)
        reason = optionTitle(*option) + reason.mid(space);
    }
    // The last argument of showRunError tells whether the run had begun. Refused runs and those
    // that produced neither a result nor a path pass false; the two branches between them pass
    // true.
    if (report.outcome == app::SessionOutcome::refused) {
      showRunError(uiText("ConversionController.Alert.Title.Refused"), reason, {}, false);
    } else if (report.removedWhatItWrote) {
      // A full disk: the run took away what it wrote, with or without a result, and read the source well.
      showRunError(uiText("ConversionController.Alert.Title.PreparingTheReader"),
                   uiText("ConversionController.Alert.Message.FailedAndRemoved"), reason, true);
    } else if (report.result || report.writtenPath) {
      showRunError(uiText("ConversionController.Alert.Title.PreparingTheReader"),
                   uiText("ConversionController.Alert.Message.PreparingTheReader"), reason, true);
    } else {
      showRunError(uiText("ConversionController.Alert.Title.CannotCreateDestinationError"),
                   uiFormat("ConversionController.Alert.Message.CannotCreateDestinationError", {utf8(reason)}), {},
                   false);
    }
  }
  // The screen made the export folder before the run; one left empty would stay behind, even in
  // the catalog's own folder when the run was refused for lying there.
  if (report.outcome != app::SessionOutcome::completed) removeEmptyExportFolder();
  cancelling_ = false;
  Q_EMIT conversionEnded();
  if (!pending) return;
  // The screen is idle again by now, so openCatalog accepts the call instead of putting it off
  // once more. It runs after conversionEnded, so listeners see the old run close before the new
  // catalog loads.
  if (stopped) {
    openCatalog(pending->path, pending->mode, pending->estimatedSize, pending->dropped, pending->destination);
  } else if (services_.alert) {
    // The run ended on its own before the stop took hold: its end stays in view, and the catalog
    // chosen meanwhile is said not to be open rather than left unopened without a word.
    services_.alert(uiText("ConversionController.Alert.Title.NotOpenedAfterRun"),
                    uiFormat("ConversionController.Alert.Message.NotOpenedAfterRun",
                             {utf8(QDir::toNativeSeparators(pending->path))}));
  }
}

// Works through error codes, so a folder that is gone or unreadable raises no exception. One that
// holds anything is kept, which makes the call harmless after a run that left files behind.
void ConversionViewController::removeEmptyExportFolder() {
  if (destinationURL_.isEmpty()) return;
  std::error_code ec;
  const fs::path folder(utf8(destinationURL_));
  if (fs::is_directory(folder, ec) && fs::is_empty(folder, ec) && !ec) fs::remove(folder, ec);
}

void ConversionViewController::showFinished(const app::SessionReport& report) {
  // What the open button opens: the written catalog if the report names one, otherwise the export
  // folder.
  openableURL_ = report.writtenPath ? text(*report.writtenPath) : destinationURL_;
  std::optional<std::string> historyProblem;
  if (services_.history) historyProblem = app::recordConversion(report, *services_.history);
  const std::string destinationName =
      utf8(kindTitle(report.destination != nullptr ? report.destination->kind.name() : ""));
  const std::string sourceName = sourceKind_ ? utf8(kindTitle(sourceKind_->name())) : std::string();
  // The heading, the notification and the history read the run's one verdict, the one the command
  // line prints: a run that carried nothing, or not everything, is never announced as a success.
  const auto verdict = app::runVerdict(report);
  // Nothing written and incomplete exclude each other, so texts and notification can each choose a
  // single wording.
  const bool nothingWritten = verdict.outcome == app::RunOutcome::nothingWritten;
  const bool incomplete = verdict.outcome != app::RunOutcome::complete && !nothingWritten;
  // A log that could not be written fails the run whatever arrived (the command line exits 1): the
  // account of what it left out is not whole, so the end never reads as a success.
  const bool logsIncomplete = !report.logErrors.empty();
  // The gravest finding wins. An incomplete run that also lost its log gets ".Incomplete" here,
  // and the lost log is added to the ending further down.
  const std::string suffix = nothingWritten   ? ".NothingWritten"
                             : incomplete     ? ".Incomplete"
                             : logsIncomplete ? ".LogIncomplete"
                                              : "";
  staticTextConverted_->setText(uiFormat("ConversionController.Label.ConvertedInto" + suffix, {destinationName}));
  QString logLines;
  for (const auto& error : report.logErrors)
    logLines += "\n" + uiFormat("ConversionController.Message.LogIncomplete", {error});
  convertedIconProduct_->setPixmap(iconPixmap(
      kindIconNameOrGeneric(report.destination ? report.destination->kind : kit::CatalogType::unknown()), 64));
  convertedTextBottomLine_->setText(
      uiFormat("ConversionController.Message.Line2" + suffix, {sourceName, destinationName}) + "\n" +
      uiFormat("ConversionController.Message.WrittenTo",
               {utf8(catalogOrFolder(report.destination)), utf8(QDir::toNativeSeparators(openableURL_))}) +
      logLines);
  // Compares what arrived with what was expected: 98 of 100 gives a warning, 0 of 0 is fine. The
  // last parameter accepts a shortfall that the user chose, while the tooltip still shows the real
  // numbers.
  const auto status = [this](const char* name, kit::CatalogCreatorCount count, bool shortByChoice = false) {
    statusImages_[name]->setIcon(
        icon(count.actual >= count.expected || shortByChoice ? "status-ok" : "status-warning"));
    statusImages_[name]->setToolTip(
        uiFormat("ConversionController.Tooltip.Status",
                 {static_cast<long long>(count.actual), static_cast<long long>(count.expected)}));
  };
  if (report.result) {
    status("masterStatusImage", report.result->masterCount());
    auto versions = report.result->versionCount();
    if (report.destination != nullptr && report.destination->kind.isFolderTree()) {
      // A folder tree counts no versions: each photo's own one arrives as its master's file, the
      // virtual copies stay out, as the command line counts them.
      const auto masters = report.result->masterCount();
      // Suppose 120 versions and 100 masters were expected and 90 masters arrived: the clamp gives
      // 90 and the minimum keeps it, so the icon warns with 90 of 120. The clamp also stops
      // surplus masters from counting as arrived versions.
      versions.actual = std::min(versions.expected, std::clamp<std::int64_t>(masters.actual, 0, masters.expected));
    }
    status("versionStatusImage", versions);
    // Videos left out by choice are no shortfall, as the verdict above counts them, though some
    // writers still expect them.
    status("videoStatusImage", report.result->videoCount(), app::videosLeftOutByChoice(report));
    status("albumStatusImage", report.result->albumsCount());
    status("faceStatusImage", report.result->facesCount());
  }
  fillResultTable(report.result ? &*report.result : nullptr);
  openCatalogButton_->setVisible(report.destination != nullptr && !report.destination->kind.isFolderTree());
  mainProgressView_->setProgress(1);
  kindBars_.hide();
  showKindBars();
  // A run the history could not keep says so beside its end, or the user looks for it there in vain.
  const QString problem = historyProblem ? " \u2014 " + text(*historyProblem) : QString();
  // The status of a run that left items out says so first; its lost log then follows, as the
  // history's problem does.
  QString ending = uiText("ConversionController.Progress.ExportComplete" + suffix);
  // When the headline itself is about the log, repeating it here would say the same thing twice.
  if (logsIncomplete && suffix != ".LogIncomplete")
    ending += " \u2014 " + uiText("ConversionController.Progress.LogNotWritten");
  mainProgressLabel_->setFullText(ending + problem);
  // The command line's own words for the end of the run, for whoever points at the status.
  mainProgressLabel_->setToolTip(text(verdict.heading) + logLines + problem);
  mainPercentProgressLabel_->setText("100%");
  setBottomView(BottomViewType::BottomViewFinished);
  setIdleState(ConversionState::finished);
  setGoBackState(true);
  if (services_.notifications) {
    const std::string catalog = utf8(catalogDisplayName());
    // Uses the same order of gravity as the suffix above, so notification and screen agree.
    const std::string kind = nothingWritten   ? "ExportNothingWritten"
                             : incomplete     ? "ExportIncomplete"
                             : logsIncomplete ? "ExportLogIncomplete"
                                              : "ExportComplete";
    services_.notifications->deliver(uiFormat("Tremoline.Notification.Title." + kind, {destinationName}),
                                     uiFormat("Tremoline.Notification.Subtitle." + kind, {catalog}));
  }
}

// Copies the state of kindBars_ into the widgets by index. kindBars_ does not update them itself,
// so each change to it has to be followed by this call. The bar, view and checkmark lists must
// share the order of ProgressKind.
void ConversionViewController::showKindBars() {
  for (std::size_t i = 0; i < app::progressKindCount; ++i) {
    const auto& bar = kindBars_.bar(app::ProgressKind(i));
    kindProgressViews_[i]->setValue(bar.value);
    kindProgressViews_[i]->setVisible(bar.visible);
    kindCheckmarks_[i]->setVisible(bar.checked);
  }
}

void ConversionViewController::fillResultTable(const kit::CatalogCreatorResult* result) {
  const auto rows = app::resultRows(result);
  // Emptying the table first removes the items and cell widgets of the last run; setting the new
  // count alone would keep the rows that overlap.
  resultTable_->setRowCount(0);
  resultTable_->setRowCount(int(rows.size()));
  // The remembered highlight is a row number of the old contents and means nothing for the new
  // rows.
  formerSelectedRowId_ = -1;
  for (int r = 0; r < int(rows.size()); ++r) {
    auto* item = new QTableWidgetItem;
    // The category is stored with the row so that showIssues can find it without knowing the row
    // order.
    item->setData(Qt::UserRole, int(rows[r].category));
    resultTable_->setItem(r, 0, item);
    auto* cell = new CatalogCreatorResultCellView;
    // The table takes ownership of both the item and the cell widget, so neither is deleted here.
    cell->setRow(rows[r]);
    resultTable_->setCellWidget(r, 0, cell);
  }
  resultTable_->setVisible(!rows.empty());
  noIssuesLabel_->setVisible(rows.empty());
  // Row heights follow the table's width, known once the page is laid out.
  QTimer::singleShot(0, this, &ConversionViewController::resizeResultRows);
}

void ConversionViewController::resizeResultRows() {
  int width = resultTable_->viewport()->width();
  // Without a width the page is not laid out yet, and wrapped text cannot be measured.
  if (width <= 0) return;
  const auto heightOf = [&](int r, int forWidth) {
    // Returns -1 for a row without a cell widget; the sum counts it as 0 and the final loop leaves
    // its height alone.
    auto* cell = resultTable_->cellWidget(r, 0);
    return cell ? std::max(cell->heightForWidth(forWidth), cell->minimumSizeHint().height()) : -1;
  };
  // Rows taller than the table bring its scroll bar, which narrows the rows and wraps their texts
  // onto more lines: their heights are those of the narrower width.
  auto* bar = resultTable_->verticalScrollBar();
  // Measures twice if needed. In a viewport 600 wide and 400 high, rows that add up to 450 will
  // bring the bar; if it takes 15, the final heights are measured at 585. A bar already visible
  // has narrowed the viewport, so nothing is subtracted.
  if (!bar->isVisible() && resultTable_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
    int total = 0;
    for (int r = 0; r < resultTable_->rowCount(); ++r) total += std::max(heightOf(r, width), 0);
    if (total > resultTable_->viewport()->height())
      width -= resultTable_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
  }
  for (int r = 0; r < resultTable_->rowCount(); ++r)
    if (const int height = heightOf(r, width); height >= 0) resultTable_->setRowHeight(r, height);
}

// Needs a report that names a destination, because the check for a missing application depends on
// the destination's kind. The path comes from showFinished.
void ConversionViewController::openConvertedCatalog() {
  if (openableURL_.isEmpty() || !report_ || report_->destination == nullptr) return;
  // The photo applications are not on this system: say so instead of opening the file with
  // whatever the desktop has for it.
  if (const auto missing = app::applicationMissing(report_->destination->kind, platform::AppLocator::shared())) {
    if (services_.alert) {
      services_.alert(uiText("ConversionController.Alert.Title.CannotOpenCatalog"),
                      uiFormat("ConversionController.Alert.Message.CannotOpenCatalog",
                               {*missing, utf8(QDir::toNativeSeparators(openableURL_))}));
    }
    return;
  }
  if (services_.open) services_.open(openableURL_);
}

void ConversionViewController::openBuildLogs() {
  // The run's own log: a run merged into a folder of an earlier one writes "conversion-1.log.csv".
  const QString log = report_ && !report_->logFiles.issueLog.empty() ? text(report_->logFiles.issueLog)
                      : destinationURL_.isEmpty()                    ? QString()
                                                                     : destinationURL_ + "/conversion.log.csv";
  // No report path and no export folder means that no run has been made for this catalog, so there
  // is nothing to open.
  if (log.isEmpty()) return;
  // Either path may name a log that was not written, so its existence is checked and the alert
  // gives the expected place.
  if (!QFileInfo(log).isFile()) {
    if (services_.alert) {
      services_.alert(
          uiText("ConversionController.Alert.Title.CannotOpenIssueLog"),
          uiFormat("ConversionController.Alert.Message.CannotOpenIssueLog", {utf8(QDir::toNativeSeparators(log))}));
    }
    return;
  }
  if (services_.open) services_.open(log);
}

// Returns the screen to the settings after a stop. An empty list means that nothing stayed on
// disk; otherwise the paths are named in the progress line.
void ConversionViewController::showCancelledState(const std::vector<std::string>& left) {
  setBottomView(BottomViewType::BottomViewOptions);
  if (destination_ != nullptr) paneStack_->setCurrentWidget(panes_[destination_->name]);
  setGoBackState(true);
  mainProgressView_->setProgress(0);
  mainPercentProgressLabel_->setText("0%");
  kindBars_.hide();
  showKindBars();
  alertSheet_->dismiss();
  if (left.empty()) {
    mainProgressLabel_->setFullText(uiText("ConversionController.Message.Cancelled"));
  } else {
    // Named as the command line names them: nobody should take what stays for a whole conversion.
    std::string named;
    // The separator goes before each path but the first, so two entries read "a, b".
    for (const auto& path : left) named += (named.empty() ? "" : ", ") + path;
    mainProgressLabel_->setFullText(uiFormat("ConversionController.Message.CancelledAndLeft", {named}));
  }
  if (services_.notifications) {
    services_.notifications->deliver(
        uiFormat("Tremoline.Notification.Title.ExportCancelled",
                 {sourceKind_ ? utf8(kindTitle(sourceKind_->name())) : std::string()}),
        uiFormat("Tremoline.Notification.Subtitle.ExportCancelled", {utf8(catalogDisplayName())}));
  }
  // Besides restoring the button, this lets openCatalog accept a catalog that waited for the stop.
  setIdleState(ConversionState::idle);
}

// Shows the error page but goes back to idle, not finished, so the main button leads to the
// destination step for another try. An empty detail is left out of the page, and the notification
// then uses the message instead.
void ConversionViewController::showRunError(const QString& title, const QString& message, const QString& detail,
                                            bool began) {
  errorMessage_->setText(title);
  errorDetail_->setText(detail.isEmpty() ? message : message + "\n\n" + detail);
  mainProgressLabel_->setFullText(title);
  kindBars_.hide();
  showKindBars();
  setBottomView(BottomViewType::BottomViewError);
  setIdleState(ConversionState::idle);
  setGoBackState(true);
  if (services_.notifications) {
    const std::string destinationName = destination_ != nullptr ? utf8(kindTitle(destination_->kind.name())) : "";
    // A run refused before writing anything did not fail: the notification says what the screen says.
    services_.notifications->deliver(
        uiFormat(began ? "Tremoline.Notification.Title.ExportFailed" : "Tremoline.Notification.Title.ExportDidNotStart",
                 {destinationName}),
        detail.isEmpty() ? message : detail);
  }
}

// Jumps to the first row that carries the category and marks it. A category without a row in the
// table changes nothing.
void ConversionViewController::showIssues(kit::CatalogCreatorIssueCategory category) {
  for (int row = 0; row < resultTable_->rowCount(); ++row) {
    const auto* item = resultTable_->item(row, 0);
    if (item == nullptr || item->data(Qt::UserRole).toInt() != int(category)) continue;
    resultTable_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    auto* cell = qobject_cast<CatalogCreatorResultCellView*>(resultTable_->cellWidget(row, 0));
    if (cell == nullptr) return;
    // The same row again flashes; another one takes the light from the row lit before.
    if (row == formerSelectedRowId_) {
      cell->flash();
      return;
    }
    // Before the first highlight the stored row is -1, for which the table returns no widget, so
    // no former light is removed.
    if (auto* former = qobject_cast<CatalogCreatorResultCellView*>(resultTable_->cellWidget(formerSelectedRowId_, 0)))
      former->removeHighlight(1.0);
    cell->highlight(1.0);
    formerSelectedRowId_ = row;
    return;
  }
}

// Answers whether the window may close, and stops a run on the way if the user agrees. Without a
// confirm service a running conversion keeps the window open.
bool ConversionViewController::mayClose() {
  if (app::quitDecision(idleState_ == ConversionState::running ? app::SessionState::running
                                                               : app::SessionState::idle) == app::QuitDecision::close) {
    return true;
  }
  const bool quit = services_.confirm && services_.confirm(uiText("Window.Alert.AttemptToCloseWhileRunning.Title"),
                                                           uiText("Window.Alert.AttemptToCloseWhileRunning.Message"));
  if (!quit) return false;
  // The cancel comes before the join so that the session is told to stop; the join then blocks
  // until it has. If a cancel is already under way, this call does nothing and the flag is still
  // raised.
  cancelConversion();
  joinWorker();
  // Set before the event loop runs again, so the report that the worker has queued is ignored by
  // onSessionEnded. That is why the clean-up it would have done follows here.
  closing_ = true;
  app::cleanUpCancelledRun(utf8(destinationURL_));
  removeEmptyExportFolder();
  setIdleState(ConversionState::idle);
  return true;
}

// Ties an action to the screen's state from outside the class. A null action or screen is ignored.
void greyOutWhileRunning(QAction* action, ConversionViewController* screen) {
  if (action == nullptr || screen == nullptr) return;
  const QPointer<QAction> item(action);
  const QPointer<ConversionViewController> watched(screen);
  const auto apply = [item, watched] {
    if (item && watched) item->setEnabled(watched->idleState() != ConversionViewController::ConversionState::running);
  };
  // With the action as context, the connection ends when either side is destroyed.
  QObject::connect(screen, &ConversionViewController::stateChanged, action, apply);
  // The signal reports later changes only, so the present state is applied once by hand.
  apply();
}

}  // namespace tremoline::ui
