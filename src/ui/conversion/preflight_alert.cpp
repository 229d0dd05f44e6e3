/*
 * Turns a session's question into a plain alert value; nothing is shown or stored here. The
 * question's id picks style, title and message, its choices become the buttons, and its locatable
 * items become the rows. The answer finds its way back through ids: a button carries the session's
 * own word for the choice, and a row carries an index into the question's items. The
 * offline-masters policy touches two stages, the wording for offline volumes and the title of the
 * button that goes on without them.
 */
#include "ui/conversion/preflight_alert.h"

#include <QDir>
#include <algorithm>

#include "ui/kit/localized.h"

namespace tremoline::ui {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The title of the button that gives `choice`.
QString buttonTitle(const std::string& choice) {
  static const std::pair<const char*, const char*> keys[] = {
      {"continue", "Action.Standard.Continue"},   {"cancel", "Action.Standard.Cancel"},
      {"abort", "Action.Standard.Abort"},         {"ok", "Action.Standard.OK"},
      {"proceed", "Action.Standard.Proceed"},     {"convert-anyway", "Action.Standard.ConvertAnyway"},
      {"review-options", "Action.ReviewOptions"}, {"process", "Action.PhotoStreams.Process"},
      {"ignore", "Action.PhotoStreams.Ignore"},   {"ignore-offline-masters", "Action.Button.IgnoreOfflineMasters"}};
  for (const auto& [id, key] : keys) {
    if (choice == id) return uiText(key);
  }
  // A choice missing from the table shows its raw id, so a new answer of the session still gets a
  // labelled button.
  return text(choice);
}

// Tells whether `choice` is one of the answers that end the run; preflightAlert uses it to find
// the button for Escape.
bool stops(const app::SessionQuestion& question, const std::string& choice) {
  return std::find(question.stopping.begin(), question.stopping.end(), choice) != question.stopping.end();
}

// Builds the list put into the volume messages, one line per offline volume. Items of another kind
// are passed over, and with no volume the result is empty.
QString volumeList(const app::SessionQuestion& question) {
  QStringList lines;
  for (const auto& item : question.locatable) {
    if (item.kind == app::LocatableItem::Kind::volume) lines << offlineVolumeLine(item);
  }
  return lines.join('\n');
}

}  // namespace

QString offlineVolumeLine(const app::LocatableItem& volume) {
  // The rows of preflightAlert use the same template, so a volume reads alike in the message and
  // in its row, apart from the bullet.
  return QString(" \u2022 ") + uiFormat("%@ (%d masters)", {volume.name, volume.masters});
}

PreflightAlert preflightAlert(const app::SessionQuestion& question, const std::optional<kit::CatalogType>& source,
                              const app::LocatedCatalog& located) {
  using Style = AlertSheet::Style;
  // The branches below assign a whole new value, which also resets buttons, rows and escape to
  // their defaults. The two loops that fill those must therefore stay after the branches.
  PreflightAlert alert;
  const auto has = [&](const char* choice) {
    return std::find(question.choices.begin(), question.choices.end(), choice) != question.choices.end();
  };
  const std::string& id = question.id;
  if (id == "photos-source") {
    alert = {Style::critical, uiText("Alert.Conversion.PhotosAppPreFlight.Warning.Title"),
             uiText("Alert.Conversion.PhotosAppPreFlight.Warning.Message")};
  } else if (id == "iview-source") {
    alert = {Style::critical, uiText("Alert.Conversion.IVAppPreFlight.Warning.Title"),
             uiText("Alert.Conversion.IVAppPreFlight.Warning.Message")};
  } else if (id == "captureone-calibration") {
    alert = {Style::critical, uiText("Alert.Conversion.C1AppPreFlight.Error.Title"),
             uiFormat("Alert.Conversion.C1AppPreFlight.Error.Message", {question.detail})};
  } else if (id == "previews-all") {
    alert = {Style::informational, uiText("Alert.Conversion.MigrateAllPreviewsInSource.Warning.Title"),
             uiText("Alert.Conversion.MigrateAllPreviewsInSource.Warning.Message")};
  } else if (id == "no-previews") {
    alert = {Style::warning, uiText("Alert.Conversion.NoPreviewsInSource.Warning.Title"),
             uiText("Alert.Conversion.NoPreviewsInSource.Warning.Message")};
  } else if (id == "masters-synced") {
    alert = {Style::informational, uiText("Alert.Conversion.RequiresAllMastersSynced.Error.Title"),
             uiText("Alert.Conversion.RequiresAllMastersSynced.Error.Message")};
  } else if (id == "photo-streams") {
    alert = {Style::informational, uiText("Alert.Conversion.ShouldHandleICloudAssets.Error.Title"),
             uiText("Alert.Conversion.ShouldHandleICloudAssets.Error.Message")};
  } else if (id == "volumes-offline") {
    // The order of the tests matters. A lone "ok" is checked before the policy, so it gives the
    // message that all volumes are required even when masters would stay linked.
    // "ignore-offline-masters" with linkedUncopied fails the first two tests and takes the
    // critical missing-volumes alert; when no test matches, the same title comes with the milder
    // informational message.
    const std::string list = volumeList(question).toStdString();
    // A writer that goes on without the masters says so; one that keeps them linked says that.
    if (has("ignore-offline-masters") && question.offlineMasters == app::OfflineMasters::leftOut) {
      alert = {Style::critical, uiText("Alert.Conversion.RequiresAllVolumesOnlineCanProceed.Error.Title"),
               uiFormat("Alert.Conversion.RequiresAllVolumesOnlineCanProceed.Error.Message", {list})};
    } else if (has("ok") && question.choices.size() == 1) {
      alert = {Style::critical, uiText("Alert.Conversion.RequiresAllVolumesOnline.Error.Title"),
               uiFormat("Alert.Conversion.RequiresAllVolumesOnline.Error.Message", {list})};
    } else if (has("convert-anyway") || question.offlineMasters == app::OfflineMasters::linkedUncopied) {
      alert = {Style::critical, uiText("Alert.Conversion.MissingVolumes.Title"),
               uiFormat("Alert.Conversion.MissingVolumes.Error.Message", {list})};
    } else {
      alert = {Style::informational, uiText("Alert.Conversion.MissingVolumes.Title"),
               uiFormat("Alert.Conversion.MissingVolumes.Info.Message", {list})};
    }
  } else if (id == "missing-root-folders") {
    const std::string application = source && source->appName() ? *source->appName() : std::string("??");
    alert = {Style::warning, uiText("Alert.Conversion.OfflineMasterRootFolders.Warning.Title"),
             uiFormat("Alert.Conversion.OfflineMasterRootFolders.Warning.Message",
                      {static_cast<long long>(question.locatable.size()), application})};
  } else {
    // A question this screen has no alert of its own for reads as the session puts it.
    alert = {Style::warning, text(id), text(question.text)};
  }
  for (const auto& choice : question.choices) {
    // Going on keeps the masters of the offline volumes: the button does not say they are ignored.
    const bool keeps = choice == "ignore-offline-masters" && question.offlineMasters != app::OfflineMasters::leftOut;
    // Just the title is swapped. For "ignore-offline-masters" under linkedUncopied the button
    // reads as "convert-anyway", under another keeping policy as "proceed", while the id pushed
    // below remains "ignore-offline-masters", the answer the session knows.
    const char* shown = !keeps                                                           ? choice.c_str()
                        : question.offlineMasters == app::OfflineMasters::linkedUncopied ? "convert-anyway"
                                                                                         : "proceed";
    alert.buttons.push_back({text(choice), buttonTitle(shown)});
    // The first stopping choice wins: for "continue", "cancel" with "cancel" stopping, escape
    // becomes 1. Without a stopping choice it stays -1.
    if (alert.escape < 0 && stops(question, choice)) alert.escape = int(alert.buttons.size()) - 1;
  }
  for (std::size_t i = 0; i < question.locatable.size(); ++i) {
    const auto& item = question.locatable[i];
    const bool volume = item.kind == app::LocatableItem::Kind::volume;
    QString line = volume ? uiFormat("%@ (%d masters)", {item.name, item.masters}) : text(item.name);
    // Stays empty until `located` has a place for this item. Volumes are looked up by name;
    // folders are compared pair by pair to the end, so the last match counts.
    std::optional<std::string> chosen;
    if (volume) {
      if (const auto found = located.volumes.find(item.name); found != located.volumes.end()) chosen = found->second;
    } else {
      for (const auto& [from, to] : located.folders) {
        if (from == item.name) chosen = to;
      }
    }
    if (chosen) {
      // Native separators are for display alone; the stored place is left as it is.
      line = uiFormat("Alert.Conversion.Locate.Located",
                      {line.toStdString(), QDir::toNativeSeparators(text(*chosen)).toStdString()});
    }
    // No item is skipped in this loop, so the id "2" means question.locatable[2], whether volumes
    // and folders are mixed or not.
    alert.rows.push_back({QString::number(i), line, uiText("Action.Locate"),
                          volume ? uiFormat("Alert.Conversion.Locate.Volume", {item.name})
                                 : uiFormat("Alert.Conversion.Locate.Folder", {item.name})});
  }
  return alert;
}

}  // namespace tremoline::ui
