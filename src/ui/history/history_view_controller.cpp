/*
 * Shows past conversions as a scrolling list and connects that list to the rest of the window.
 * Each time the screen is shown, reload throws the old rows away, reads the events from the
 * history service, sorts them and has makeRow build one widget per event. A row works out once,
 * while it is built, which files still exist and enables its buttons accordingly. Going back and
 * opening a catalog leave the screen as signals, which installHistoryScreen turns into screen
 * changes, while revealing files and opening logs go directly to the service callbacks.
 */
#include "ui/history/history_view_controller.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <string>

#include "kit/model/catalog_volume.h"
#include "platform/resources/string_table.h"
#include "ui/conversion/conversion_view_controller.h"
#include "ui/conversion/elided_label.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/localized.h"
#include "ui/kit/palette.h"
#include "ui/kit/widgets.h"
#include "ui/main_window.h"

namespace tremoline::ui {

namespace {

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font, const QColor& color) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

FlatButton* makeButton(QWidget* parent, const QString& name, const QString& text, const QString& iconName) {
  auto* button = new FlatButton(text, parent);
  button->setObjectName(name);
  button->setFont(uiFont(FontRole::medium, 11));
  button->setIcon(icon(iconName));
  button->setIconSize(QSize(14, 14));
  button->setMinimumHeight(28);
  return button;
}

// A path as the history keeps it ("file://..." or a plain path) in the file system's words.
QString pathOf(const kit::CatalogLocation& location) {
  // An empty result stands for "no location known"; makeRow then disables the button concerned and
  // gives it no tooltip about a missing file. A URL string that does not convert to a path is
  // returned unchanged.
  if (!location.url()) return {};
  const auto& url = *location.url();
  if (const auto path = kit::pathFromFileURLString(url)) return QString::fromStdString(*path);
  return QString::fromStdString(url);
}

// The history keeps kinds by their number; the screen wants their names and marks.
kit::CatalogType fullKind(const kit::CatalogType& kind) {
  // A raw value that this build has no kind for keeps the stored kind, so the row can still be
  // built.
  return kit::CatalogType::fromRawValue(kind.rawValue()).value_or(kind);
}

ElidedLabel* makeElided(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                        const QColor& color, Qt::TextElideMode mode) {
  auto* label = new ElidedLabel(parent, mode);
  label->setObjectName(name);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setFullText(text);
  return label;
}

// An outcome a newer build recorded has no text in this one: the row then reads as its status.
std::optional<std::string> knownOutcome(const app::ConversionHistoryEvent& event) {
  if (!event.outcome || !platform::StringTable::shared().contains("ConversionHistory.Outcome." + *event.outcome))
    return std::nullopt;
  return event.outcome;
}

QString outcomeText(const app::ConversionHistoryEvent& event) {
  // A recorded outcome is more precise than the status and therefore wins. The status decides only
  // when there is no outcome or its text is unknown here.
  if (const auto outcome = knownOutcome(event)) return uiText("ConversionHistory.Outcome." + *outcome);
  switch (event.conversionStatus) {
    case app::ConversionStatus::ok:
      return uiText("ConversionHistory.Outcome.ok");
    case app::ConversionStatus::aborted:
      return uiText("ConversionHistory.Outcome.aborted");
    case app::ConversionStatus::failed:
      return uiText("ConversionHistory.Outcome.failed");
  }
  // Reached only if the status holds a value outside the three cases above; the label is then
  // empty.
  return {};
}

// Follows the same precedence as outcomeText, so icon and text agree. For example, the outcome
// "incomplete" gives the warning icon even if the status is ok, any other known outcome apart from
// "complete" gives the error icon, and an event without a known outcome whose status is aborted
// gives the cancelled icon.
QString outcomeIcon(const app::ConversionHistoryEvent& event) {
  const auto outcome = knownOutcome(event);
  if (outcome == std::optional<std::string>("complete")) return "status-ok";
  if (outcome == std::optional<std::string>("incomplete")) return "status-warning";
  if (outcome) return "status-error";
  switch (event.conversionStatus) {
    case app::ConversionStatus::ok:
      return "status-ok";
    case app::ConversionStatus::aborted:
      return "status-cancelled";
    case app::ConversionStatus::failed:
      return "status-error";
  }
  return "status-warning";
}

// With the horizontal policy Ignored and a minimum width of 1, the text's natural width no longer
// counts in the layout. A long sentence wraps to the width at hand instead of forcing the window
// wider.
void wrap(QLabel* label) {
  label->setWordWrap(true);
  label->setMinimumWidth(1);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

}  // namespace

QString issueLogBeside(const QString& writtenPath) {
  if (writtenPath.isEmpty()) return {};
  // The folder is derived from the path text alone, so this works even when the written file
  // itself has since been moved or deleted.
  const QDir folder = QFileInfo(writtenPath).absoluteDir();
  // The plain name wins whenever it exists, even if a numbered log in the same folder is newer.
  if (folder.exists("conversion.log.csv")) return folder.filePath("conversion.log.csv");
  // QDir::Time sorts the latest modification first, so the first entry is the newest. The pattern
  // matches names such as "conversion-2.log.csv".
  const auto numbered = folder.entryInfoList({"conversion-*.log.csv"}, QDir::Files, QDir::Time);
  return numbered.isEmpty() ? QString() : numbered.constFirst().absoluteFilePath();
}

// Builds only the fixed frame: top bar, problem line, empty text and scroll area. No history is
// read here; the rows arrive with the first show event.
HistoryViewController::HistoryViewController(DesktopServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setObjectName("historyScreen");
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, backgroundColor());
  setPalette(palette);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* top = new QWidget(this);
  top->setObjectName("historyTopBar");
  top->setAutoFillBackground(true);
  QPalette topPalette = top->palette();
  topPalette.setColor(QPalette::Window, namedColor("PanelBackground"));
  top->setPalette(topPalette);
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(16, 8, 16, 8);
  auto* back = makeButton(top, "historyBackButton", uiText("ConversionHistory.Action.Back"), "action-back");
  back->setFont(uiFont(FontRole::medium, 12));
  back->setMinimumHeight(32);
  connect(back, &QPushButton::clicked, this, &HistoryViewController::backRequested);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  auto* title = makeLabel(top, "historyTitle", uiText("ConversionHistory.Title"), uiFont(FontRole::bold, 15),
                          namedColor("TextPrimary"));
  auto* caption = makeLabel(top, "historyCaption", uiText("ConversionHistory.Caption"), uiFont(FontRole::regular, 11),
                            namedColor("TextSecondary"));
  wrap(caption);
  titles->addWidget(title);
  titles->addWidget(caption);
  topRow->addWidget(back);
  topRow->addSpacing(12);
  topRow->addLayout(titles, 1);
  column->addWidget(top);

  problem_ = makeLabel(this, "historyProblem", {}, uiFont(FontRole::regular, 12), namedColor("TextSecondary"));
  wrap(problem_);
  problem_->setContentsMargins(24, 8, 24, 0);
  problem_->hide();
  column->addWidget(problem_);
  empty_ = makeLabel(this, "historyEmpty", uiText("ConversionHistory.Empty"), uiFont(FontRole::regular, 14),
                     namedColor("TextSecondary"));
  empty_->setAlignment(Qt::AlignCenter);
  wrap(empty_);
  column->addWidget(empty_, 1);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("historyList");
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // With no horizontal scroll bar, rows have to fit the width they get, which is why their long
  // paths sit in eliding labels.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName("historyRows");
  list_ = new QVBoxLayout(content);
  list_->setContentsMargins(24, 12, 24, 12);
  list_->setSpacing(10);
  // This stretch pushes the rows to the top and has to stay the last item of the layout: reload
  // clears everything before it and inserts new rows in front of it.
  list_->addStretch(1);
  // The scroll area takes ownership of content here. Its layout is set beforehand because
  // QScrollArea expects that order.
  scroll_->setWidget(content);
  column->addWidget(scroll_, 1);
}

void HistoryViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt also sends a show event when a minimised window is restored, so the list is rebuilt then
  // too.
  reload();
}

void HistoryViewController::reload() {
  // Stops at one remaining item, the trailing stretch: with three rows the count goes from 4 to 1
  // in three passes. takeAt hands over the layout item without deleting its widget, so both are
  // deleted here. The rows die immediately, so do not call reload directly from a click handler of
  // a button inside a row.
  while (list_->count() > 1) {
    QLayoutItem* item = list_->takeAt(0);
    delete item->widget();
    delete item;
  }
  std::vector<app::ConversionHistoryEvent> events;
  if (services_.history) events = services_.history->events();
  // Newest first; the stable sort leaves events with equal dates in the order the history service
  // gave them.
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a.lastRunDate() > b.lastRunDate(); });
  rows_ = int(events.size());
  for (int i = 0; i < rows_; ++i) list_->insertWidget(i, makeRow(i, events[std::size_t(i)]));
  // Without a history service there are neither events nor a problem, and the screen shows just
  // the empty text. A load error without any events shows the problem line and the empty text
  // together.
  const auto problem = services_.history ? services_.history->loadError() : std::nullopt;
  problem_->setVisible(problem.has_value());
  if (problem) {
    problem_->setText(uiText("ConversionHistory.Alert.Title.Unreadable") + ": " + QString::fromStdString(*problem));
  }
  // The empty text and the list share the same place with the same stretch, so exactly one of them
  // is visible at a time.
  empty_->setVisible(rows_ == 0);
  scroll_->setVisible(rows_ > 0);
}

// Returns a row without a parent; the caller's insertWidget gives it one. The event belongs to a
// local vector in reload and is gone soon after, so the click handlers below capture their own
// QString copies and must not hold a reference to it.
QWidget* HistoryViewController::makeRow(int index, const app::ConversionHistoryEvent& event) {
  auto* row = new QFrame;
  // The number is the position after sorting, so historyRow_0 is the newest run, not a lasting
  // identity for an event.
  row->setObjectName(QString("historyRow_%1").arg(index));
  row->setFrameShape(QFrame::StyledPanel);
  row->setAutoFillBackground(true);
  QPalette palette = row->palette();
  palette.setColor(QPalette::Window, namedColor("PanelBackground"));
  row->setPalette(palette);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(14, 10, 14, 10);
  column->setSpacing(6);

  const auto sourceKind = fullKind(event.from.type());
  const QString sourcePath = pathOf(event.from);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  auto* mark = new QLabel(row);
  mark->setPixmap(iconPixmap(kindIconNameOrGeneric(sourceKind), 32));
  mark->setFixedSize(32, 32);
  head->addWidget(mark, 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  // An event without a name falls back to the file name up to its last dot: "Trip.2020.cat" reads
  // as "Trip.2020".
  const QString name =
      event.from.name().empty() ? QFileInfo(sourcePath).completeBaseName() : QString::fromStdString(event.from.name());
  auto* nameLabel =
      makeElided(row, "historySource", name, uiFont(FontRole::bold, 13), namedColor("TextPrimary"), Qt::ElideRight);
  // Eliding in the middle keeps both the start of the line and the file name at its end readable.
  auto* pathLabel =
      makeElided(row, "historySourcePath", kindTitle(sourceKind.name()) + " · " + QDir::toNativeSeparators(sourcePath),
                 uiFont(FontRole::regular, 10), namedColor("TextSecondary"), Qt::ElideMiddle);
  names->addWidget(nameLabel);
  names->addWidget(pathLabel);
  head->addLayout(names, 1);
  auto* outcome = new QVBoxLayout;
  outcome->setSpacing(2);
  auto* state = new QHBoxLayout;
  state->setSpacing(6);
  auto* stateIcon = new QLabel(row);
  stateIcon->setObjectName("historyOutcomeIcon");
  stateIcon->setPixmap(iconPixmap(outcomeIcon(event), 16));
  stateIcon->setFixedSize(16, 16);
  auto* stateText =
      makeLabel(row, "historyOutcome", outcomeText(event), uiFont(FontRole::medium, 11), namedColor("TextPrimary"));
  state->addStretch(1);
  state->addWidget(stateIcon);
  state->addWidget(stateText);
  outcome->addLayout(state);
  // The date as seconds since 2001-01-01.
  const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(event.lastRunDate()) + 978307200);
  // The stored value is cut to whole seconds and shifted to the Unix epoch: 0 becomes 978307200,
  // which is midnight UTC on 2001-01-01. The label shows it in local time and in the short format
  // of the user's locale.
  auto* date = makeLabel(
      row, "historyDate",
      uiFormat("ConversionHistory.Label.Date", {QLocale().toString(when, QLocale::ShortFormat).toStdString()}),
      uiFont(FontRole::regular, 10), namedColor("TextSecondary"));
  date->setAlignment(Qt::AlignRight);
  outcome->addWidget(date);
  head->addLayout(outcome);
  column->addLayout(head);

  for (std::size_t d = 0; d < event.to.size(); ++d) {
    const auto& to = event.to[d];
    const auto kind = fullKind(to.type());
    const QString written = pathOf(to);
    auto* line = new QWidget(row);
    line->setObjectName(QString("historyDestination_%1").arg(d));
    auto* layout = new QHBoxLayout(line);
    // The left margin of 42 is the 32 pixel source icon plus the spacing of 10 beside it, so
    // destinations line up under the source's name.
    layout->setContentsMargins(42, 0, 0, 0);
    layout->setSpacing(8);
    auto* kindMark = new QLabel(line);
    kindMark->setPixmap(iconPixmap(kindIconNameOrGeneric(kind), 18));
    kindMark->setFixedSize(18, 18);
    auto* where = makeElided(line, "historyDestinationPath",
                             uiFormat("ConversionHistory.Label.Into", {kindTitle(kind.name()).toStdString()}) + " · " +
                                 QDir::toNativeSeparators(written),
                             uiFont(FontRole::regular, 11), namedColor("TextPrimary"), Qt::ElideMiddle);
    layout->addWidget(kindMark, 0, Qt::AlignVCenter);
    layout->addWidget(where, 1);
    auto* reveal = makeButton(line, "historyReveal", uiText("ConversionHistory.Action.Reveal"), "action-reveal");
    // Checked while the row is built. A file that appears or vanishes later changes the button
    // only at the next reload.
    const bool present = !written.isEmpty() && QFileInfo::exists(written);
    reveal->setEnabled(present);
    if (!present && !written.isEmpty()) {
      reveal->setToolTip(uiFormat("ConversionHistory.Missing", {QDir::toNativeSeparators(written).toStdString()}));
    }
    connect(reveal, &QPushButton::clicked, this, [this, written] {
      if (services_.reveal) services_.reveal(written);
    });
    // The log the run recorded; an event recorded before logs were kept looks beside what it wrote.
    const auto recorded = event.issueLog(to);
    // A recorded log is kept even if its file is gone; there is no second search beside the
    // output. The two cases therefore need different tests: a recorded path must be checked on
    // disk, while issueLogBeside returns a path only for something it has just found.
    const QString log = recorded ? QString::fromStdString(*recorded) : issueLogBeside(written);
    const bool logHere = recorded ? QFileInfo(log).isFile() : !log.isEmpty();
    auto* openLog = makeButton(line, "historyOpenLog", uiText("ConversionHistory.Action.OpenLog"), "action-log");
    openLog->setEnabled(logHere);
    // The tooltip names the file that was expected: the recorded log or, without one, the plain
    // log name in the output's folder, so "/out/Trip/a.cat" gives "/out/Trip/conversion.log.csv".
    // If neither a log nor an output path is known, there is nothing to name.
    if (!logHere && (recorded || !written.isEmpty())) {
      const QString missing = recorded ? log : QFileInfo(written).absoluteDir().filePath("conversion.log.csv");
      openLog->setToolTip(uiFormat("ConversionHistory.Missing", {QDir::toNativeSeparators(missing).toStdString()}));
    }
    connect(openLog, &QPushButton::clicked, this, [this, log] {
      // The button was enabled when the row was built, so the log may have been removed since. It
      // is checked again at the click, and the user gets an alert in place of an attempt to open
      // it.
      if (!QFileInfo::exists(log)) {
        if (services_.alert) {
          services_.alert(
              uiText("ConversionHistory.Alert.Title.Missing"),
              uiFormat("ConversionHistory.Alert.Message.Missing", {QDir::toNativeSeparators(log).toStdString()}));
        }
        return;
      }
      if (services_.open) services_.open(log);
    });
    layout->addWidget(reveal);
    layout->addWidget(openLog);
    column->addWidget(line);
  }
  auto* again = makeButton(row, "historyOpenSource", uiText("ConversionHistory.Action.OpenSource"), "action-open");
  const bool sourceHere = !sourcePath.isEmpty() && QFileInfo::exists(sourcePath);
  again->setEnabled(sourceHere);
  if (!sourceHere && !sourcePath.isEmpty()) {
    again->setToolTip(uiFormat("ConversionHistory.Missing", {QDir::toNativeSeparators(sourcePath).toStdString()}));
  }
  // The row only asks for the catalog. The handler in installHistoryScreen decides whether it may
  // be opened now.
  connect(again, &QPushButton::clicked, this, [this, sourcePath] { Q_EMIT openCatalogRequested(sourcePath); });
  auto* foot = new QHBoxLayout;
  foot->addStretch(1);
  foot->addWidget(again);
  column->addLayout(foot);
  return row;
}

// The window owns both the screen and the action. The handlers hold QPointers to the window and
// the conversion screen, so they do nothing once either object they need is gone.
HistoryViewController* installHistoryScreen(MainWindow* window, const DesktopServices& services,
                                            ConversionViewController* conversion) {
  auto* history = new HistoryViewController(services, window);
  window->registerScreen("history", history);
  QPointer<MainWindow> shell(window);
  QPointer<ConversionViewController> screen(conversion);
  QObject::connect(history, &HistoryViewController::backRequested, window, [shell] {
    if (!shell) return;
    // The lookup happens at the click, so a browser screen registered after this installation is
    // still found.
    shell->showScreen(shell->screen("browser") != nullptr ? "browser" : "conversion");
  });
  QObject::connect(history, &HistoryViewController::openCatalogRequested, window, [shell, screen](const QString& path) {
    // A running conversion must not have its catalog replaced, so the request is dropped and the
    // history stays in view.
    if (!shell || !screen || screen->idleState() == ConversionViewController::ConversionState::running) return;
    shell->showScreen("conversion");
    screen->openCatalog(path);
  });
  auto* show = new QAction(uiText("ConversionHistory.Action.Show"), window);
  show->setObjectName("historyAction");
  show->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  // The shortcut works from every window of the application, not just while the main window is
  // active.
  show->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(show, &QAction::triggered, window, [shell] {
    if (shell) shell->showScreen("history");
  });
  // The history would take the window away from a running conversion, with no way back to it.
  greyOutWhileRunning(show, conversion);
  // Beside "Open Catalog…" in its menu; on the window itself when there is no menu bar yet.
  QMenu* menu = nullptr;
  QAction* open = window->findChild<QAction*>("openCatalogAction");
  if (open != nullptr) {
    // An action can be attached to several objects, such as a menu and a tool bar. Only menus
    // count here, and if there are several, the last one found is used.
    for (auto* object : open->associatedObjects()) {
      if (auto* candidate = qobject_cast<QMenu*>(object)) menu = candidate;
    }
  }
  if (menu != nullptr) {
    const auto actions = menu->actions();
    const int at = int(actions.indexOf(open));
    // Inserts before the action that follows "open". In a menu of three with "open" at index 1,
    // the new item goes before index 2; if "open" is last, the null argument makes insertAction
    // append.
    menu->insertAction(at + 1 < actions.size() ? actions[at + 1] : nullptr, show);
  } else {
    // An action's shortcut works only once the action is attached to a widget, so this keeps
    // Ctrl+H usable without a menu.
    window->addAction(show);
  }
  return history;
}

}  // namespace tremoline::ui
