#include "ui/conversion/conversion_view_controller.h"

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
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <utility>

#include "app/app_settings.h"
#include "app/error_text.h"
#include "app/run_verdict.h"
#include "core/util/file_system_helpers.h"
#include "kit/support/kit_error.h"
#include "platform/apps/app_locator.h"
#include "platform/settings/settings.h"
#include "ui/conversion/conversion_resize_views.h"
#include "ui/conversion/settings_pane.h"
#include "ui/kit/animation.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/localized.h"
#include "ui/kit/palette.h"
#include "ui/kit/widgets.h"
#include "ui/platform/notification_service.h"

namespace tremoline::ui {

namespace {

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                  const QColor& color = namedColor("TextPrimary"), Qt::Alignment alignment = Qt::AlignCenter) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(font);
  label->setAlignment(alignment);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

FlatButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QString& iconName = {}) {
  auto* button = new FlatButton(text, parent);
  button->setObjectName(name);
  button->setFont(uiFont(FontRole::medium, 12));
  if (!iconName.isEmpty()) {
    button->setIcon(icon(iconName));
    button->setIconSize(QSize(16, 16));
  }
  return button;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

QDateTime toDateTime(const kit::CatalogInfo::Date& date) {
  using namespace std::chrono;
  return QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(date.time_since_epoch()).count());
}

void paintBackground(QWidget* widget, const QColor& color) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
}

// The counters of the summary: (object name of the counter, its caption, the name of its field).
struct CounterRow {
  const char* counter;
  const char* caption;
  const char* field;
};
const CounterRow counterRows[] = {
    {"masterCounterView", "MASTERS", "masterCounterTextField"},
    {"versionCounterView", "VERSIONS", "versionCounterTextField"},
    {"videoCounterView", "VIDEOS", "videoCounterTextField"},
    {"albumCounterView", "ALBUMS", "albumCounterTextField"},
    {"faceCounterView", "FACES", "faceCounterTextField"},
    {"cloudMasterCounterView", "IN THE CLOUD", "cloudMasterCounterTextField"},
};

}  // namespace

ConversionViewController::ConversionViewController(DesktopServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setObjectName("conversionScreen");
  initialiseResources();
  paintBackground(this, backgroundColor());
  buildViews();
  // The tab area and the result table tell when they are drawn at a new size.
  connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString& name) {
    if (name == ConversionTabEvent::RefreshHorizontal) refreshHorizontal();
    if (name == ConversionTabEvent::RefreshVertical) refreshVertical();
  });
  resetCounters();
  setIdleState(ConversionState::idle);
  setBottomView(BottomViewType::BottomViewOptions);
  applyDisplayMode();
}

ConversionViewController::~ConversionViewController() {
  closing_ = true;
  if (cancelFlag_) *cancelFlag_ = true;
  joinWorker();
  if (loader_.joinable()) loader_.join();
}

void ConversionViewController::joinWorker() {
  if (pendingAnswer_) {
    pendingAnswer_->set_value(std::nullopt);
    pendingAnswer_.reset();
  }
  if (worker_.joinable()) worker_.join();
}

// ---------------------------------------------------------------------------------------------
// Views

void ConversionViewController::buildViews() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTopBar());
  column->addWidget(buildSummary());
  column->addWidget(buildTabs());

  bottomTabView_ = new QStackedWidget(this);
  bottomTabView_->setObjectName("bottomTabView");
  bottomTabView_->addWidget(buildOptionsPage());
  bottomTabView_->addWidget(buildProgressPage());
  bottomTabView_->addWidget(buildFinishedPage());
  bottomTabView_->addWidget(buildErrorPage());
  column->addWidget(bottomTabView_, 1);

  auto* bar = new QWidget(this);
  bar->setObjectName("bottomBar");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(24, 10, 24, 16);
  previousStepButton_ = makeButton(bar, "previousStepButton", "Back to the settings", "action-back");
  connect(previousStepButton_, &QPushButton::clicked, this, &ConversionViewController::backToSettings);
  mainProgressLabel_ = makeLabel(bar, "mainProgressLabel", {}, uiFont(FontRole::regular, 12),
                                 namedColor("TextSecondary"), Qt::AlignLeft | Qt::AlignVCenter);
  convertButton_ = makeButton(bar, "convertButton", "Browse", "action-convert");
  convertButton_->setMinimumSize(180, 36);
  convertButton_->setColors(namedColor("GenericBlue"), namedColor("GenericBlueShaded"), namedColor("GenericBlue"),
                            namedColor("GenericBlueShaded"), Qt::white, Qt::white);
  connect(convertButton_, &QPushButton::clicked, this, &ConversionViewController::convertCatalog);
  row->addWidget(previousStepButton_);
  row->addSpacing(16);
  row->addWidget(mainProgressLabel_, 1);
  row->addWidget(convertButton_);
  column->addWidget(bar);
  buildOverlays();
}

QWidget* ConversionViewController::buildTopBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName("topBar");
  paintBackground(bar, namedColor("PanelBackground"));
  bar->setFixedHeight(60);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 8, 16, 8);
  topBarBackButton_ = makeButton(bar, "topBarBackButton", "Catalogs", "action-back");
  connect(topBarBackButton_, &QPushButton::clicked, this, [this] {
    if (goBackState_ && completionHandler) completionHandler();
  });
  topBarCatalogToConvertImage_ = new QLabel(bar);
  topBarCatalogToConvertImage_->setObjectName("topBarCatalogToConvertImage");
  topBarCatalogToConvertImage_->setFixedSize(40, 40);
  catalogName_ = makeLabel(bar, "catalogName", {}, uiFont(FontRole::bold, 15), namedColor("TextPrimary"),
                           Qt::AlignLeft | Qt::AlignVCenter);
  topBarVolumeName_ = makeLabel(bar, "topBarVolumeName", {}, uiFont(FontRole::regular, 11), namedColor("TextSecondary"),
                                Qt::AlignLeft | Qt::AlignVCenter);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addWidget(catalogName_);
  names->addWidget(topBarVolumeName_);
  row->addWidget(topBarBackButton_);
  row->addSpacing(12);
  row->addWidget(topBarCatalogToConvertImage_);
  row->addLayout(names, 1);
  return bar;
}

QWidget* ConversionViewController::buildSummary() {
  auto* panel = new QWidget(this);
  panel->setObjectName("backgroundView");
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(32, 14, 32, 6);
  column->setSpacing(6);
  auto* caption = makeLabel(panel, "whatWefoundTextField", "WHAT WE FOUND", uiFont(FontRole::medium, 11),
                            namedColor("TextSecondary"), Qt::AlignLeft);
  column->addWidget(caption);
  auto* counters = new QHBoxLayout;
  counters->setObjectName("countersHorizontalStackView");
  counters->setSpacing(12);
  for (const auto& row : counterRows) {
    auto* cell = new QVBoxLayout;
    cell->setSpacing(0);
    auto* counter = new NumberScrollView(panel);
    counter->setObjectName(row.counter);
    counter->setFont(uiFont(FontRole::thin, 34), namedColor("GenericBlue"));
    counter->setKerning(-1, -1);
    counter->setMinimumHeight(48);
    counters_[row.counter] = counter;
    auto* label = makeLabel(panel, QString(row.counter).replace("View", "Label"), row.caption,
                            uiFont(FontRole::medium, 10), namedColor("TextSecondary"));
    if (QString(row.counter) == "masterCounterView") masterCounterLabel_ = label;
    auto* field = makeLabel(panel, row.field, {}, uiFont(FontRole::regular, 10), namedColor("TextSecondary"));
    field->setVisible(false);
    fields_[row.field] = field;
    cell->addWidget(counter);
    cell->addWidget(label);
    cell->addWidget(field);
    counters->addLayout(cell, 1);
  }
  column->addLayout(counters);

  auto* details = new QHBoxLayout;
  details->setSpacing(18);
  const auto dateBox = [&](const QString& prefix, const QString& title) {
    auto* box = new QHBoxLayout;
    box->setSpacing(4);
    box->addWidget(
        makeLabel(panel, prefix + "Caption", title, uiFont(FontRole::medium, 10), namedColor("TextSecondary")));
    for (const char* part : {"DayField", "MonthField", "YearField"}) {
      auto* field = makeLabel(panel, prefix + part, "-", uiFont(FontRole::regular, 14));
      fields_[prefix + part] = field;
      box->addWidget(field);
    }
    return box;
  };
  details->addLayout(dateBox("startDate", "FROM"));
  details->addLayout(dateBox("endDate", "TO"));
  lastOpenedLabel_ =
      makeLabel(panel, "lastOpenedLabel", {}, uiFont(FontRole::regular, 11), namedColor("TextSecondary"));
  details->addWidget(lastOpenedLabel_);
  details->addStretch(1);
  auto* estimateCaption =
      makeLabel(panel, "estimateCaption", "ESTIMATE", uiFont(FontRole::medium, 10), namedColor("TextSecondary"));
  details->addWidget(estimateCaption);
  estimatedSizeView_ = new NumberScrollView(panel);
  estimatedSizeView_->setObjectName("estimatedSizeView");
  estimatedSizeView_->setFont(uiFont(FontRole::thin, 24), namedColor("GenericBlue"));
  estimatedSizeUnitView_ = new NumberScrollView(panel);
  estimatedSizeUnitView_->setObjectName("estimatedSizeUnitView");
  estimatedSizeUnitView_->setFont(uiFont(FontRole::thin, 16), namedColor("GenericBlue"));
  estimatedTimeView_ = new NumberScrollView(panel);
  estimatedTimeView_->setObjectName("estimatedTimeView");
  estimatedTimeView_->setFont(uiFont(FontRole::thin, 24), namedColor("GenericBlue"));
  details->addWidget(estimatedSizeView_);
  details->addWidget(estimatedSizeUnitView_);
  details->addSpacing(10);
  details->addWidget(estimatedTimeView_);
  column->addLayout(details);

  timelineView_ = new TimelineDensityView(panel);
  timelineView_->setObjectName("timelineView");
  timelineView_->setFixedHeight(70);
  column->addWidget(timelineView_);
  return panel;
}

QWidget* ConversionViewController::buildTabs() {
  converToTabHeader_ = new ConversionTabView(this);
  converToTabHeader_->setObjectName("converToTabHeader");
  auto* column = new QVBoxLayout(converToTabHeader_);
  column->setContentsMargins(32, 4, 32, 0);
  column->setSpacing(4);
  convertToCaption_ = makeLabel(converToTabHeader_, "convertToCaption", "CONVERT TO", uiFont(FontRole::medium, 11),
                                namedColor("TextSecondary"), Qt::AlignLeft);
  column->addWidget(convertToCaption_);
  auto* holder = new QWidget(converToTabHeader_);
  holder->setObjectName("convertToTabContainerView");
  convertToHorizontalStackView_ = new QHBoxLayout(holder);
  convertToHorizontalStackView_->setContentsMargins(0, 0, 0, 0);
  convertToHorizontalStackView_->setSpacing(25);
  for (const auto& destination : services_.table->destinations()) {
    auto* button = makeButton(holder, text("destinationTab_" + destination.name), kindTitle(destination.kind.name()),
                              kindIconNameOrGeneric(destination.kind));
    button->setCheckable(true);
    button->setFixedSize(190, 39);
    button->setIconSize(QSize(22, 22));
    button->setBorderWidth(0);
    // The chosen tab is lifted, not filled, so that the destination's mark stays visible on it.
    button->setColors(namedColor("Transparent"), namedColor("PanelBackground").lighter(160), namedColor("Transparent"),
                      namedColor("LineColor"), namedColor("TextSecondary"), Qt::white);
    button->setProperty("destination", text(destination.name));
    connect(button, &QPushButton::clicked, this, [this, name = destination.name] { selectDestinationTab(name); });
    tabButtons_[destination.name] = button;
    convertToHorizontalStackView_->addWidget(button);
  }
  convertToHorizontalStackView_->addStretch(1);
  column->addWidget(holder);
  lineTabCursor_ = new QFrame(converToTabHeader_);
  lineTabCursor_->setObjectName("lineTabCursor");
  lineTabCursor_->setFixedHeight(3);
  paintBackground(lineTabCursor_, namedColor("GenericBlue"));
  auto* line = new QFrame(converToTabHeader_);
  line->setObjectName("horizontalLine1");
  line->setFixedHeight(1);
  paintBackground(line, namedColor("LineColor"));
  column->addWidget(line);
  return converToTabHeader_;
}

QWidget* ConversionViewController::buildOptionsPage() {
  auto* page = new QWidget(this);
  page->setObjectName("optionsPage");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  paneStack_ = new QStackedWidget(page);
  paneStack_->setObjectName("conversionPageController");
  for (const auto& destination : services_.table->destinations()) {
    auto* pane = new SettingsViewController(destination, std::nullopt, paneStack_);
    connect(pane, &SettingsViewController::optionsChanged, this, &ConversionViewController::refreshEstimatedSize);
    panes_[destination.name] = pane;
    paneStack_->addWidget(pane);
  }
  // The destination folder page comes after the panes.
  browsePage_ = new QWidget(paneStack_);
  browsePage_->setObjectName("BrowseViewController");
  auto* browse = new QVBoxLayout(browsePage_);
  browse->setContentsMargins(40, 24, 40, 24);
  browse->addWidget(makeLabel(browsePage_, "destinationPrompt", "Where should the converted catalog go?",
                              uiFont(FontRole::bold, 16)));
  browse->addWidget(makeLabel(browsePage_, "destinationHint",
                              "Each conversion gets a new folder of its own inside the folder you choose.",
                              uiFont(FontRole::regular, 12), namedColor("TextSecondary")));
  auto* browseButton = makeButton(browsePage_, "browseDestinationButton", "Choose a folder…", "action-browse");
  browseButton->setFixedWidth(220);
  connect(browseButton, &QPushButton::clicked, this, &ConversionViewController::browseDestination);
  browse->addWidget(browseButton, 0, Qt::AlignHCenter);
  destinationPath_ = makeLabel(browsePage_, "destinationPath", {}, uiFont(FontRole::regular, 13));
  destinationPath_->setWordWrap(true);
  destinationPath_->setVisible(false);
  browse->addWidget(destinationPath_);
  browse->addStretch(1);
  paneStack_->addWidget(browsePage_);
  // A pane taller than its place scrolls; the window never changes size for it.
  paneScroll_ = new QScrollArea(page);
  paneScroll_->setObjectName("catalogSettingsScrollView");
  paneScroll_->setWidgetResizable(true);
  paneScroll_->setFrameShape(QFrame::NoFrame);
  paneScroll_->setWidget(paneStack_);
  new FadeMask(paneScroll_, FadeMaskEdges::lower, 0.15);
  // Each page starts at its top: an offset kept from a taller pane would show the destination page
  // (short, its controls at the top) as a blank area.
  connect(paneStack_, &QStackedWidget::currentChanged, paneScroll_, [this] {
    paneScroll_->verticalScrollBar()->setValue(0);
    paneScroll_->horizontalScrollBar()->setValue(0);
  });
  column->addWidget(paneScroll_);
  return page;
}

QWidget* ConversionViewController::buildProgressPage() {
  auto* page = new QWidget(this);
  page->setObjectName("progressPage");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(40, 16, 40, 16);
  mainProgressView_ = new ImageMorphingView(page);
  mainProgressView_->setObjectName("mainProgressView");
  mainProgressView_->setFixedSize(150, 150);
  column->addWidget(mainProgressView_, 0, Qt::AlignHCenter);
  mainPercentProgressLabel_ =
      makeLabel(page, "mainPercentProgressLabel", "0%", uiFont(FontRole::thin, 28), namedColor("GenericBlue"));
  column->addWidget(mainPercentProgressLabel_);
  // One bar per kind; a finished kind shows its check mark in the bar's place.
  auto* kinds = new QWidget(page);
  kinds->setObjectName("kindProgressViews");
  auto* kindRow = new QHBoxLayout(kinds);
  kindRow->setContentsMargins(60, 8, 60, 8);
  kindRow->setSpacing(28);
  const std::array<std::pair<const char*, const char*>, app::progressKindCount> kindNames = {
      {{"master", "MASTERS"}, {"version", "VERSIONS"}, {"video", "VIDEOS"}, {"faces", "FACES"}, {"album", "ALBUMS"}}};
  for (std::size_t i = 0; i < kindNames.size(); ++i) {
    const auto& [key, caption] = kindNames[i];
    auto* cell = new QVBoxLayout;
    cell->setSpacing(6);
    cell->addWidget(makeLabel(kinds, QString("%1ProgressCaption").arg(key), caption, uiFont(FontRole::medium, 10),
                              namedColor("TextSecondary")));
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* bar = new LinearProgressIndicator(kinds);
    bar->setObjectName(QString("%1ProgressView").arg(key));
    QSizePolicy keep = bar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(keep);
    auto* check = new QLabel(kinds);
    check->setObjectName(QString("%1Checkmark").arg(key));
    check->setPixmap(iconPixmap("status-ok", 16));
    check->setFixedSize(16, 16);
    QSizePolicy keepCheck = check->sizePolicy();
    keepCheck.setRetainSizeWhenHidden(true);
    check->setSizePolicy(keepCheck);
    line->addWidget(bar, 1, Qt::AlignVCenter);
    line->addWidget(check, 0, Qt::AlignVCenter);
    cell->addLayout(line);
    kindRow->addLayout(cell, 1);
    kindProgressViews_[i] = bar;
    kindCheckmarks_[i] = check;
  }
  column->addWidget(kinds);
  showKindBars();
  questionPanel_ = new QFrame(page);
  questionPanel_->setObjectName("preflightQuestionPanel");
  questionPanel_->setFrameShape(QFrame::StyledPanel);
  paintBackground(questionPanel_, namedColor("PanelBackground"));
  auto* question = new QVBoxLayout(questionPanel_);
  question->setContentsMargins(20, 14, 20, 14);
  auto* questionLogo = new QLabel(questionPanel_);
  questionLogo->setObjectName("preflightQuestionLogo");
  questionLogo->setPixmap(iconPixmap("status-warning", 36));
  question->addWidget(questionLogo, 0, Qt::AlignHCenter);
  questionText_ = makeLabel(questionPanel_, "preflightQuestionText", {}, uiFont(FontRole::regular, 13));
  questionText_->setWordWrap(true);
  question->addWidget(questionText_);
  questionChoices_ = new QHBoxLayout;
  questionChoices_->addStretch(1);
  question->addLayout(questionChoices_);
  questionPanel_->setVisible(false);
  column->addWidget(questionPanel_);
  column->addStretch(1);
  return page;
}

QWidget* ConversionViewController::buildFinishedPage() {
  auto* page = new QWidget(this);
  page->setObjectName("finishedPage");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 12, 32, 8);
  auto* head = new QHBoxLayout;
  convertedIconProduct_ = new QLabel(page);
  convertedIconProduct_->setObjectName("convertedIconProduct");
  convertedIconProduct_->setFixedSize(64, 64);
  head->addWidget(convertedIconProduct_);
  auto* lines = new QVBoxLayout;
  staticTextConverted_ = makeLabel(page, "staticTextConvertedStepSuccessfullyConvertedInto", {},
                                   uiFont(FontRole::bold, 17), namedColor("TextPrimary"), Qt::AlignLeft);
  convertedTextBottomLine_ = makeLabel(page, "convertedTextBottomLine", {}, uiFont(FontRole::regular, 12),
                                       namedColor("TextSecondary"), Qt::AlignLeft);
  convertedTextBottomLine_->setWordWrap(true);
  lines->addWidget(staticTextConverted_);
  lines->addWidget(convertedTextBottomLine_);
  head->addLayout(lines, 1);
  // Each status is a button to the issues of its category: masters, versions and videos are
  // content, albums and faces structure.
  using Category = kit::CatalogCreatorIssueCategory;
  const std::pair<const char*, Category> statuses[] = {{"masterStatusImage", Category::catalogContent},
                                                       {"versionStatusImage", Category::catalogContent},
                                                       {"videoStatusImage", Category::catalogContent},
                                                       {"albumStatusImage", Category::catalogStructure},
                                                       {"faceStatusImage", Category::catalogStructure}};
  for (const auto& [name, category] : statuses) {
    auto* image = new QPushButton(page);
    image->setObjectName(name);
    image->setFlat(true);
    image->setFixedSize(28, 28);
    image->setIconSize(QSize(24, 24));
    image->setCursor(Qt::PointingHandCursor);
    connect(image, &QPushButton::clicked, this, [this, category = category] { showIssues(category); });
    statusImages_[name] = image;
    head->addWidget(image);
  }
  column->addLayout(head);
  resultTable_ = new ConversionResultScrollView(0, 3, page);
  resultTable_->setObjectName("catalogCreatorResultTableView");
  resultTable_->setHorizontalHeaderLabels({"Category", "Items", "What happened"});
  resultTable_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  resultTable_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  resultTable_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  resultTable_->verticalHeader()->setVisible(false);
  resultTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  resultTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  resultTable_->setWordWrap(true);
  resultTable_->setIconSize(QSize(20, 20));
  connect(resultTable_->horizontalHeader(), &QHeaderView::sectionResized, resultTable_,
          [this] { resultTable_->resizeRowsToContents(); });
  column->addWidget(resultTable_, 1);
  new FadeMask(resultTable_->viewport(), FadeMaskEdges::both, 0.1);
  auto* noIssues = makeLabel(page, "noIssuesLabel", "Everything was converted.", uiFont(FontRole::regular, 13),
                             namedColor("TextSecondary"));
  noIssues->setVisible(false);
  column->addWidget(noIssues);
  auto* actions = new QHBoxLayout;
  openCatalogButton_ = makeButton(page, "openCatalogButton", "Open the catalog", "action-open");
  openInFinderButton_ = makeButton(page, "openInFinderButton", "Show in the file manager", "action-reveal");
  openBuildLogsButton_ = makeButton(page, "openBuildLogsButton", "Open the issue log", "action-log");
  connect(openCatalogButton_, &QPushButton::clicked, this, [this] {
    if (openableURL_.isEmpty() || !report_ || report_->destination == nullptr) return;
    // The photo applications are not on this system: say so instead of opening the file with
    // whatever the desktop has for it.
    if (const auto missing = app::applicationMissing(report_->destination->kind, platform::AppLocator::shared())) {
      if (services_.alert) {
        services_.alert("The catalog cannot be opened here", text(*missing) + ". The converted catalog is in " +
                                                                 QDir::toNativeSeparators(openableURL_) + ".");
      }
      return;
    }
    if (services_.open) services_.open(openableURL_);
  });
  connect(openInFinderButton_, &QPushButton::clicked, this, [this] {
    if (!openableURL_.isEmpty() && services_.reveal) services_.reveal(openableURL_);
  });
  connect(openBuildLogsButton_, &QPushButton::clicked, this, [this] {
    // The run's own log: a run merged into a folder of an earlier one writes "conversion-1.log.csv".
    const QString log = report_ && !report_->logFiles.issueLog.empty() ? text(report_->logFiles.issueLog)
                        : destinationURL_.isEmpty()                    ? QString()
                                                                       : destinationURL_ + "/conversion.log.csv";
    if (log.isEmpty()) return;
    if (!QFileInfo(log).isFile()) {
      if (services_.alert) {
        services_.alert("The issue log cannot be opened",
                        QDir::toNativeSeparators(log) + " was not written: the run logged no issue there.");
      }
      return;
    }
    if (services_.open) services_.open(log);
  });
  actions->addStretch(1);
  actions->addWidget(openCatalogButton_);
  actions->addWidget(openInFinderButton_);
  actions->addWidget(openBuildLogsButton_);
  column->addLayout(actions);
  return page;
}

QWidget* ConversionViewController::buildErrorPage() {
  auto* page = new QWidget(this);
  page->setObjectName("errorPage");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(40, 24, 40, 24);
  column->addStretch(1);
  errorLogo_ = new QLabel(page);
  errorLogo_->setObjectName("errorLogo");
  errorLogo_->setPixmap(iconPixmap("status-warning", 50));
  column->addWidget(errorLogo_, 0, Qt::AlignHCenter);
  errorMessage_ = makeLabel(page, "errorMessage", "This catalog cannot be opened", uiFont(FontRole::bold, 17));
  column->addWidget(errorMessage_);
  errorDetail_ = makeLabel(page, "errorDetail", {}, uiFont(FontRole::regular, 13), namedColor("TextSecondary"));
  errorDetail_->setWordWrap(true);
  errorDetail_->setMinimumHeight(40);
  column->addWidget(errorDetail_);
  backButtonIfError_ = makeButton(page, "backButtonIfError", "Back", "action-back");
  backButtonIfError_->setFixedWidth(140);
  connect(backButtonIfError_, &QPushButton::clicked, this, [this] {
    if (prepared_) {
      backToSettings();
    } else if (completionHandler) {
      completionHandler();
    }
  });
  column->addWidget(backButtonIfError_, 0, Qt::AlignHCenter);
  column->addStretch(2);
  return page;
}

void ConversionViewController::buildOverlays() {
  convertView_ = new QWidget(this);
  convertView_->setObjectName("convertView");
  QColor veil = Qt::black;
  veil.setAlphaF(0.82);
  paintBackground(convertView_, veil);
  auto* veilColumn = new QVBoxLayout(convertView_);
  veilColumn->addStretch(1);
  veilColumn->addWidget(makeLabel(convertView_, "analysisOnlyCaption", "This catalog is shown for analysis only.",
                                  uiFont(FontRole::regular, 14)));
  convertThisProjectButton_ = makeButton(convertView_, "convertThisProjectButton", "CONVERT THIS CATALOG");
  convertThisProjectButton_->setFixedSize(250, 30);
  convertThisProjectButton_->setOnAnimationDuration(0);
  convertThisProjectButton_->setColors(namedColor("Transparent"), namedColor("Transparent"), Qt::white,
                                       namedColor("LineColor"), Qt::white, Qt::white);
  connect(convertThisProjectButton_, &QPushButton::clicked, this, &ConversionViewController::enableConversionAction);
  veilColumn->addWidget(convertThisProjectButton_, 0, Qt::AlignHCenter);
  veilColumn->addStretch(1);

  loadingView_ = new QWidget(this);
  loadingView_->setObjectName("loadingView");
  paintBackground(loadingView_, Qt::black);
  auto* loadingColumn = new QVBoxLayout(loadingView_);
  loadingColumn->addStretch(1);
  auto* holder = new QWidget(loadingView_);
  holder->setObjectName("catalogIconPlaceHolderForLoadingView");
  holder->setFixedSize(250, 250);
  spinnerView_ = new TeardownSpinnerView(holder);
  spinnerView_->setObjectName("spinnerView");
  spinnerView_->setGeometry(0, 0, 250, 250);
  loadingIcon_ = new QLabel(holder);
  loadingIcon_->setObjectName("loadingCatalogIcon");
  loadingIcon_->setGeometry(60, 60, 130, 130);
  loadingColumn->addWidget(holder, 0, Qt::AlignHCenter);
  loadingCaption_ = makeLabel(loadingView_, "loadingCaption", "Please wait while we are looking into your catalog…",
                              uiFont(FontRole::regular, 18), Qt::white);
  loadingColumn->addWidget(loadingCaption_);
  loadingColumn->addStretch(1);
  loadingView_->setVisible(false);
}

void ConversionViewController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutOverlays();
}

void ConversionViewController::refreshHorizontal() {
  // The tabs spread over the new width and the cursor follows the chosen one; the fade masks
  // follow their areas.
  layoutOverlays();
  for (auto* mask : findChildren<FadeMask*>()) mask->update();
}

void ConversionViewController::refreshVertical() {
  for (auto* mask : findChildren<FadeMask*>()) mask->update();
}

void ConversionViewController::layoutOverlays() {
  const int top = 60;
  loadingView_->setGeometry(0, top, width(), height() - top);
  const int tabsTop = converToTabHeader_->geometry().top();
  convertView_->setGeometry(0, tabsTop > top ? tabsTop : top, width(), height() - (tabsTop > top ? tabsTop : top));
  loadingView_->raise();
  const double spacing = app::destinationTabSpacing(int(tabButtons_.size()), 190, width());
  convertToHorizontalStackView_->setSpacing(int(spacing));
  if (destination_ != nullptr) {
    if (auto* button = tabButtons_[destination_->name]) {
      const QPoint at = button->mapTo(converToTabHeader_, QPoint(0, button->height()));
      lineTabCursor_->setGeometry(at.x(), at.y() + 1, button->width(), 3);
      lineTabCursor_->setVisible(button->isVisible());
      lineTabCursor_->raise();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// States

void ConversionViewController::setIdleState(ConversionState state) {
  idleState_ = state;
  switch (state) {
    case ConversionState::idle:
      setConvertButton("Browse", "Choose where the converted catalog goes", prepared_);
      previousStepButton_->setVisible(false);
      break;
    case ConversionState::browse:
      setConvertButton("Convert", "Convert the catalog into the chosen folder", !chosenFolder_.isEmpty());
      previousStepButton_->setVisible(true);
      break;
    case ConversionState::running:
      setConvertButton("Cancel", "Stop the conversion and remove what it wrote", true);
      previousStepButton_->setVisible(false);
      break;
    case ConversionState::finished:
      setConvertButton("Done", "Back to the catalogs", true);
      previousStepButton_->setVisible(false);
      break;
  }
  Q_EMIT stateChanged();
}

void ConversionViewController::setBottomView(BottomViewType type) {
  bottomViewType_ = type;
  bottomTabView_->setCurrentIndex(static_cast<int>(type));
  const bool options = type == BottomViewType::BottomViewOptions;
  converToTabHeader_->setVisible(options && displayMode_ != ConversionViewMode::CannotConvert);
  QTimer::singleShot(0, this, &ConversionViewController::layoutOverlays);
}

void ConversionViewController::applyDisplayMode() {
  const bool conversion = displayMode_ == ConversionViewMode::Conversion;
  const bool cannot = displayMode_ == ConversionViewMode::CannotConvert;
  convertButton_->setVisible(conversion);
  converToTabHeader_->setVisible(!cannot && bottomViewType_ == BottomViewType::BottomViewOptions);
  convertView_->setVisible(displayMode_ == ConversionViewMode::AnalysisOnly && prepared_);
  if (cannot) {
    setBottomView(BottomViewType::BottomViewError);
  }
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

void ConversionViewController::resetCounters() {
  for (const auto& row : counterRows) {
    counters_[row.counter]->setText(app::SummaryPanel::unknownCount, false);
    fields_[row.field]->setText(app::SummaryPanel::unknownCount);
  }
  for (const char* name : {"startDateYearField", "startDateMonthField", "startDateDayField", "endDateYearField"}) {
    fields_[name]->setText(app::SummaryPanel::unknownDate);
  }
  estimatedSizeView_->setText("-", false);
  estimatedTimeView_->setText("?", false);
  timelineView_->setDensityFunction({});
}

void ConversionViewController::hideLoadingView() {
  loading_.hide();
  if (!loading_.flewIcon()) {
    loadingView_->setVisible(false);
    topBarCatalogToConvertImage_->setVisible(true);
    return;
  }
  // The mark flies from the middle of the loading view into the top bar, then the view goes.
  const QPoint from = loadingIcon_->mapTo(this, QPoint(0, 0));
  const QPoint to = topBarCatalogToConvertImage_->mapTo(this, QPoint(0, 0));
  auto* flying = new QLabel(this);
  flying->setObjectName("flyingCatalogIcon");
  flying->setScaledContents(true);
  flying->setPixmap(loadingIcon_->pixmap());
  flying->setGeometry(QRect(from, loadingIcon_->size()));
  flying->show();
  flying->raise();
  loadingIcon_->clear();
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
  fade(loadingView_, 0.0, 800, true);
}

// ---------------------------------------------------------------------------------------------
// Catalog

QString ConversionViewController::catalogDisplayName() const {
  if (analysis_) return text(analysis_->info.catalogName());
  return QFileInfo(sourcePath_).completeBaseName();
}

void ConversionViewController::openCatalog(const QString& path, ConversionViewMode mode, std::int64_t estimatedSize,
                                           bool dropped, const std::string& destination) {
  if (idleState_ == ConversionState::running) return;
  requestedDestination_ = destination;
  if (loader_.joinable()) loader_.join();
  sourcePath_ = QFileInfo(path).absoluteFilePath();
  sourceKind_.reset();
  analysis_.reset();
  prepared_ = false;
  report_.reset();
  destinationURL_.clear();
  displayMode_ = mode;
  const auto generation = ++loadGeneration_;
  catalogName_->setText(QFileInfo(sourcePath_).completeBaseName());
  topBarVolumeName_->setText(QFileInfo(sourcePath_).absolutePath());
  topBarCatalogToConvertImage_->setPixmap(iconPixmap("kind-catalog", 40));
  resetCounters();
  setBottomView(BottomViewType::BottomViewOptions);
  setIdleState(ConversionState::idle);
  mainProgressLabel_->clear();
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
  timelineView_->setVisible(loading_.timelineVisible());
  topBarCatalogToConvertImage_->setVisible(loading_.topBarIconVisible());
  applyDisplayMode();
  QPointer<ConversionViewController> self(this);
  const std::string source = sourcePath_.toStdString();
  loader_ = std::thread([self, source, generation] {
    std::optional<app::CatalogAnalysis> analysis;
    QString error;
    try {
      analysis = app::analyseCatalog(source);
    } catch (const std::exception& e) {
      error = QString::fromStdString(kit::localizedDescriptionOf(e));
    }
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, generation, analysis = std::move(analysis), error] {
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

void ConversionViewController::showCatalogError(const QString& message) {
  loading_.hide();
  loadingView_->setVisible(false);
  timelineView_->setVisible(true);
  topBarCatalogToConvertImage_->setVisible(true);
  displayMode_ = ConversionViewMode::CannotConvert;
  errorMessage_->setText("This catalog cannot be opened");
  errorDetail_->setText(message);
  applyDisplayMode();
  setBottomView(BottomViewType::BottomViewError);
  Q_EMIT catalogPrepared();
}

void ConversionViewController::showCatalogSummary(const app::CatalogAnalysis& analysis) {
  analysis_ = analysis;
  sourceKind_ = analysis.info.type;
  prepared_ = true;
  // The mark of the kind goes into the loading view, and flies to the top bar as the view goes.
  if (loading_.visible()) {
    const auto mark = kindIconName(*sourceKind_);
    loading_.show(false, mark.has_value());
    if (mark) loadingIcon_->setPixmap(iconPixmap(*mark, 130));
  }
  topBarCatalogToConvertImage_->setPixmap(iconPixmap(kindIconNameOrGeneric(*sourceKind_), 40));
  catalogName_->setText(catalogDisplayName());
  topBarVolumeName_->setText(kindTitle(sourceKind_->name()) + " · " + QFileInfo(sourcePath_).absolutePath());
  hideLoadingView();
  timelineView_->setVisible(true);

  const auto panel = app::summaryPanel(analysis.info);
  masterCounterLabel_->setText(text(panel.masterLabel));
  counters_["masterCounterView"]->setText(text(panel.masterCounter));
  fields_["masterCounterTextField"]->setText(
      panel.pairs ? text(panel.masterCounter.substr(0, panel.masterCounter.find('('))) + " (" + text(*panel.pairs) + ")"
                  : text(panel.masterCounter));
  counters_["versionCounterView"]->setText(text(panel.versions));
  fields_["versionCounterTextField"]->setText(text(panel.versions));
  counters_["videoCounterView"]->setText(panel.videos ? text(*panel.videos) : app::SummaryPanel::unknownCount);
  if (panel.videos) fields_["videoCounterTextField"]->setText(text(*panel.videos));
  counters_["cloudMasterCounterView"]->setText(text(panel.cloud));
  fields_["cloudMasterCounterTextField"]->setText(text(panel.cloud));
  counters_["albumCounterView"]->setText(text(panel.albums));
  fields_["albumCounterTextField"]->setText(text(panel.albums));
  counters_["faceCounterView"]->setText(text(panel.faces));
  fields_["faceCounterTextField"]->setText(text(panel.faces));
  const QLocale locale;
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
      panel.lastEditDate ? "Last edit: " + locale.toString(toDateTime(*panel.lastEditDate).date(), QLocale::ShortFormat)
                         : "Last edit unknown");
  timelineView_->setShowYearLabels(true);
  timelineView_->setDensityFunction(analysis.countOnDates);
  if (services_.cache) {
    if (const auto problem = app::cacheSummary(sourcePath_.toStdString(), analysis, *services_.cache)) {
      mainProgressLabel_->setText(text(*problem));
    }
  }

  for (auto& [name, pane] : panes_) pane->setSourceCatalogType(sourceKind_);
  const app::Destination* preferred =
      requestedDestination_.empty() ? nullptr : services_.table->find(std::string_view(requestedDestination_));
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

void ConversionViewController::updateTabs() {
  const auto tabs = app::destinationTabs(*services_.table, sourceKind_, destination_);
  for (const auto& tab : tabs.tabs) {
    auto* button = tabButtons_[tab.destination->name];
    button->setVisible(tab.visible);
    button->setChecked(tabs.selected != nullptr && tab.destination->name == tabs.selected->name);
  }
  destination_ = tabs.selected;
  if (destination_ != nullptr && idleState_ != ConversionState::browse) {
    paneStack_->setCurrentWidget(panes_[destination_->name]);
  }
  openCatalogButton_->setVisible(destination_ != nullptr && !destination_->kind.isFolderTree());
  QTimer::singleShot(0, this, &ConversionViewController::layoutOverlays);
}

void ConversionViewController::refreshEstimatedSize() {
  if (!analysis_ || destination_ == nullptr) return;
  const auto* pane = panes_[destination_->name];
  const auto result = app::estimate(analysis_->masterSizes, analysis_->videoSizes,
                                    app::summaryPanel(analysis_->info).versionsCount, pane->conversionOptions());
  estimatedSizeUnitView_->setText(text(result.unit), false);
  estimatedSizeView_->setText(text(result.size), analysis_->masterSizes.has_value());
  estimatedTimeView_->setText(text(result.time), analysis_->masterSizes.has_value());
}

SettingsViewController* ConversionViewController::currentSettingsViewController() const {
  return qobject_cast<SettingsViewController*>(paneStack_->currentWidget());
}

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
  const auto tabs = app::destinationTabs(*services_.table, sourceKind_, destination);
  if (tabs.selected == nullptr || tabs.selected->name != name) return;
  destination_ = destination;
  setIdleState(ConversionState::idle);
  setBottomView(BottomViewType::BottomViewOptions);
  updateTabs();
  paneStack_->setCurrentWidget(panes_[name]);
  refreshEstimatedSize();
}

void ConversionViewController::enableConversionAction() {
  displayMode_ = ConversionViewMode::Conversion;
  applyDisplayMode();
}

void ConversionViewController::backToSettings() {
  if (idleState_ == ConversionState::running) return;
  setIdleState(ConversionState::idle);
  setBottomView(BottomViewType::BottomViewOptions);
  if (destination_ != nullptr) paneStack_->setCurrentWidget(panes_[destination_->name]);
}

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
  if (chosenFolder_.isEmpty() && services_.settings != nullptr) {
    if (const auto last = app::AppSettings(*services_.settings).lastOutputFolder()) chosenFolder_ = text(*last);
  }
  destinationPath_->setText(chosenFolder_);
  destinationPath_->setVisible(!chosenFolder_.isEmpty());
  paneStack_->setCurrentWidget(browsePage_);
  setBottomView(BottomViewType::BottomViewOptions);
  setIdleState(ConversionState::browse);
}

void ConversionViewController::browseDestination() {
  chosenFolder_.clear();
  const QString start = destinationPath_->text();
  const QString chosen = services_.chooseDestinationFolder ? services_.chooseDestinationFolder(start) : QString();
  destinationPath_->setVisible(true);
  destinationPath_->setText(chosen);
  if (chosen.isEmpty()) {
    setIdleState(ConversionState::browse);
    goBackState_ = true;
    return;
  }
  chosenFolder_ = QFileInfo(chosen).absoluteFilePath();
  if (services_.settings != nullptr)
    app::AppSettings(*services_.settings).setLastOutputFolder(chosenFolder_.toStdString());
  setIdleState(ConversionState::browse);
}

void ConversionViewController::startConversion() {
  if (chosenFolder_.isEmpty()) {
    browseDestination();
    if (chosenFolder_.isEmpty()) return;
  }
  if (destination_ == nullptr || worker_.joinable()) return;
  namespace fs = std::filesystem;
  fs::path folder;
  try {
    folder = core::createUniqueDirectory(chosenFolder_.toStdString(), app::exportFolderName());
  } catch (const std::exception& e) {
    if (services_.alert) services_.alert("The conversion cannot start", QString::fromStdString(e.what()));
    return;
  }
  destinationURL_ = QString::fromStdString(folder.string());
  report_.reset();
  cancelling_ = false;
  goBackState_ = false;
  percent_.reset();
  mainPercentProgressLabel_->setText("0%");
  mainProgressView_->setImages(iconPixmap(kindIconNameOrGeneric(*sourceKind_), 96),
                               iconPixmap(kindIconNameOrGeneric(destination_->kind), 96));
  mainProgressView_->setProgress(0);
  kindBars_.start();
  showKindBars();
  mainProgressLabel_->setText("Preparing the conversion…");
  questionPanel_->setVisible(false);
  setBottomView(BottomViewType::BottomViewProgress);
  setIdleState(ConversionState::running);

  app::SessionRequest request;
  request.sourcePath = sourcePath_.toStdString();
  request.destination = destination_->name;
  request.settings = app::settingsFor(*destination_, panes_[destination_->name]->conversionOptions(), sourceKind_);
  request.outputFolder = folder.string();
  request.table = services_.table;
  cancelFlag_ = std::make_shared<std::atomic<bool>>(false);
  request.cancelRequested = [flag = cancelFlag_] { return flag->load(); };

  QPointer<ConversionViewController> self(this);
  auto flag = cancelFlag_;
  app::ConversionSession::Observer observer;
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
  // A question waits on the conversion's thread until the user answers on the screen.
  observer.answer = [self, flag](const app::SessionQuestion& question) -> std::optional<std::string> {
    if (!self || flag->load()) return std::nullopt;
    auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
    auto answer = promise->get_future();
    QMetaObject::invokeMethod(
        self.data(),
        [self, promise, question] {
          if (!self) return promise->set_value(std::nullopt);
          self->pendingAnswer_ = promise;
          self->showQuestion(question, {});
        },
        Qt::QueuedConnection);
    while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      if (flag->load() || !self) {
        // The screen fulfils the promise when it goes or cancels; waiting on is safe.
        if (answer.wait_for(std::chrono::milliseconds(500)) == std::future_status::ready) break;
        return std::nullopt;
      }
    }
    return answer.get();
  };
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

void ConversionViewController::showQuestion(const app::SessionQuestion& question,
                                            std::function<void(std::optional<std::string>)> answered) {
  questionAnswered_ = std::move(answered);
  setBottomView(BottomViewType::BottomViewProgress);
  questionPanel_->setProperty("questionId", text(question.id));
  questionText_->setText(text(question.text));
  while (questionChoices_->count() > 1) {
    auto* item = questionChoices_->takeAt(1);
    delete item->widget();
    delete item;
  }
  for (const auto& choice : question.choices) {
    auto* button = makeButton(questionPanel_, text("preflightChoice_" + choice), valueTitle(choice));
    if (choice == question.choices.front()) {
      button->setColors(namedColor("GenericBlue"), namedColor("GenericBlueShaded"), namedColor("GenericBlue"),
                        namedColor("GenericBlueShaded"), Qt::white, Qt::white);
    }
    connect(button, &QPushButton::clicked, this, [this, choice] {
      questionPanel_->setVisible(false);
      mainProgressLabel_->setText("Converting…");
      if (pendingAnswer_) {
        pendingAnswer_->set_value(choice);
        pendingAnswer_.reset();
      }
      if (questionAnswered_) std::exchange(questionAnswered_, {})(choice);
    });
    questionChoices_->addWidget(button);
  }
  mainProgressLabel_->setText("A question before the conversion goes on");
  questionPanel_->setVisible(true);
}

void ConversionViewController::showProgress(const app::SessionProgress& progress) {
  if (idleState_ != ConversionState::running || cancelling_) return;
  // An event without the whole run's fraction leaves the ring and the percentage where they are.
  if (progress.fraction) {
    const double fraction = app::mainProgress(progress);
    mainProgressView_->setProgress(fraction);
    if (const auto shown = percent_.update(fraction * 100)) mainPercentProgressLabel_->setText(text(*shown));
  }
  kindBars_.apply(progress);
  showKindBars();
  QString line = progress.phase == "reading" ? "Reading the catalog…" : "Writing the new catalog…";
  if (progress.message) line += "  " + text(*progress.message);
  mainProgressLabel_->setText(line);
}

void ConversionViewController::cancelConversion() {
  if (idleState_ != ConversionState::running || cancelling_) return;
  cancelling_ = true;
  setConvertButton("Cancelling…", "The conversion stops and removes what it wrote", false);
  goBackState_ = true;
  questionPanel_->setVisible(false);
  if (cancelFlag_) *cancelFlag_ = true;
  if (pendingAnswer_) {
    pendingAnswer_->set_value(std::nullopt);
    pendingAnswer_.reset();
  }
}

void ConversionViewController::onSessionEnded(const app::SessionReport& report) {
  if (worker_.joinable()) worker_.join();
  if (closing_) return;
  report_ = report;
  const bool stoppedByUser = cancelling_ && (report.outcome == app::SessionOutcome::cancelled ||
                                             report.outcome == app::SessionOutcome::unanswered ||
                                             report.outcome == app::SessionOutcome::refused);
  if (report.outcome == app::SessionOutcome::completed) {
    showFinished(report);
  } else if (stoppedByUser || report.outcome == app::SessionOutcome::cancelled) {
    const auto outcome = app::cleanUpCancelledRun(destinationURL_.toStdString());
    showCancelledState();
    if (!outcome.cleaned && services_.alert) {
      services_.alert("The destination could not be cleaned", QString::fromStdString(*outcome.error));
    }
  } else {
    showRunError(report);
  }
  cancelling_ = false;
  Q_EMIT conversionEnded();
}

void ConversionViewController::showFinished(const app::SessionReport& report) {
  openableURL_ = report.writtenPath ? text(*report.writtenPath) : destinationURL_;
  if (services_.history) {
    if (const auto problem = app::recordConversion(report, *services_.history)) {
      mainProgressLabel_->setText(text(*problem));
    }
  }
  const QString destinationName = kindTitle(report.destination != nullptr ? report.destination->kind.name() : "");
  // The heading, the notification and the history read the run's one verdict, the one the command
  // line prints: a run that carried nothing, or not everything, is never announced as a success.
  const auto verdict = app::runVerdict(report);
  const bool nothingWritten = verdict.outcome == app::RunOutcome::nothingWritten;
  const bool incomplete = verdict.outcome != app::RunOutcome::complete && !nothingWritten;
  const QString heading = nothingWritten ? "Nothing was converted into "
                          : incomplete   ? "Partly converted into "
                                         : "Successfully converted into ";
  staticTextConverted_->setText(heading + destinationName);
  convertedIconProduct_->setPixmap(iconPixmap(
      kindIconNameOrGeneric(report.destination ? report.destination->kind : kit::CatalogType::unknown()), 64));
  const QString bottomLine = nothingWritten ? "Nothing of the %1 catalog “%2” could be converted into %3 in %4."
                             : incomplete   ? "The %1 catalog “%2” was partly converted into %3 in %4."
                                            : "The %1 catalog “%2” was converted into %3 in %4.";
  convertedTextBottomLine_->setText(bottomLine.arg(kindTitle(sourceKind_->name()), catalogDisplayName(),
                                                   text(report.destination ? report.destination->description : ""),
                                                   QDir::toNativeSeparators(openableURL_)));
  const auto status = [this](const char* name, kit::CatalogCreatorCount count) {
    statusImages_[name]->setIcon(icon(count.actual >= count.expected ? "status-ok" : "status-warning"));
    statusImages_[name]->setToolTip(QString("%1 of %2").arg(count.actual).arg(count.expected));
  };
  if (report.result) {
    status("masterStatusImage", report.result->masterCount());
    status("versionStatusImage", report.result->versionCount());
    status("videoStatusImage", report.result->videoCount());
    status("albumStatusImage", report.result->albumsCount());
    status("faceStatusImage", report.result->facesCount());
  }
  fillResultTable(report.result ? &*report.result : nullptr);
  openCatalogButton_->setVisible(report.destination != nullptr && !report.destination->kind.isFolderTree());
  mainProgressView_->setProgress(1);
  kindBars_.hide();
  showKindBars();
  mainProgressLabel_->setText(verdict.outcome == app::RunOutcome::complete ? "Conversion finished"
                                                                           : text(verdict.heading));
  mainPercentProgressLabel_->setText("100%");
  setBottomView(BottomViewType::BottomViewFinished);
  setIdleState(ConversionState::finished);
  goBackState_ = true;
  if (services_.notifications) {
    if (nothingWritten) {
      services_.notifications->deliver("Conversion failed",
                                       "Nothing of " + catalogDisplayName() + " was converted into " + destinationName);
    } else if (incomplete) {
      services_.notifications->deliver("Conversion incomplete",
                                       catalogDisplayName() + " was partly converted into " + destinationName);
    } else {
      services_.notifications->deliver("Conversion finished",
                                       catalogDisplayName() + " was converted into " + destinationName);
    }
  }
}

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
  resultTable_->setRowCount(0);
  resultTable_->setRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    const auto& row = rows[r];
    auto* name = new QTableWidgetItem(icon(issueIconName(row.category)), text(row.name));
    name->setData(Qt::UserRole, int(row.category));
    resultTable_->setItem(r, 0, name);
    auto* count = new QTableWidgetItem(QString::number(row.count));
    count->setTextAlignment(Qt::AlignCenter);
    resultTable_->setItem(r, 1, count);
    QStringList lines;
    for (const auto& line : row.descriptions) lines << text(line).remove('\r').trimmed();
    auto* description = new QTableWidgetItem(lines.join('\n'));
    description->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    resultTable_->setItem(r, 2, description);
    name->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    count->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  }
  resultTable_->setVisible(!rows.empty());
  // Row heights follow the description column's width, known once the page is laid out.
  QTimer::singleShot(0, resultTable_, &QTableWidget::resizeRowsToContents);
  if (auto* none = findChild<QLabel*>("noIssuesLabel")) none->setVisible(rows.empty());
}

void ConversionViewController::showCancelledState() {
  setBottomView(BottomViewType::BottomViewOptions);
  if (destination_ != nullptr) paneStack_->setCurrentWidget(panes_[destination_->name]);
  goBackState_ = true;
  mainProgressView_->setProgress(0);
  mainPercentProgressLabel_->setText("0%");
  kindBars_.hide();
  showKindBars();
  questionPanel_->setVisible(false);
  mainProgressLabel_->setText("The conversion was cancelled; what it wrote was removed.");
  if (services_.notifications) {
    services_.notifications->deliver(
        "Conversion cancelled",
        catalogDisplayName() + (sourceKind_ ? " (" + kindTitle(sourceKind_->name()) + ")" : ""));
  }
  setIdleState(ConversionState::idle);
}

void ConversionViewController::showRunError(const app::SessionReport& report) {
  errorMessage_->setText(report.outcome == app::SessionOutcome::refused ||
                                 report.outcome == app::SessionOutcome::unanswered
                             ? "The conversion did not start"
                             : "The conversion failed");
  const QString message = text(app::plainErrorText(report.message));
  errorDetail_->setText(message);
  mainProgressLabel_->setText(message);
  kindBars_.hide();
  showKindBars();
  setBottomView(BottomViewType::BottomViewError);
  setIdleState(ConversionState::idle);
  goBackState_ = true;
  if (services_.notifications) services_.notifications->deliver("Conversion failed", text(report.message));
}

void ConversionViewController::showIssues(kit::CatalogCreatorIssueCategory category) {
  for (int row = 0; row < resultTable_->rowCount(); ++row) {
    const auto* item = resultTable_->item(row, 0);
    if (item == nullptr || item->data(Qt::UserRole).toInt() != int(category)) continue;
    resultTable_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    // The same row again flashes: the selection goes and comes back.
    if (resultTable_->currentRow() == row) resultTable_->clearSelection();
    resultTable_->selectRow(row);
    return;
  }
}

bool ConversionViewController::mayClose() {
  if (app::quitDecision(idleState_ == ConversionState::running ? app::SessionState::running
                                                               : app::SessionState::idle) == app::QuitDecision::close) {
    return true;
  }
  const bool quit = services_.confirm && services_.confirm(uiText("Window.Alert.AttemptToCloseWhileRunning.Title"),
                                                           uiText("Window.Alert.AttemptToCloseWhileRunning.Message"));
  if (!quit) return false;
  cancelConversion();
  joinWorker();
  closing_ = true;
  app::cleanUpCancelledRun(destinationURL_.toStdString());
  setIdleState(ConversionState::idle);
  return true;
}

}  // namespace tremoline::ui
