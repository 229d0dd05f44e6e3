/*
 * Builds the descriptors of the destination options, finds options and destinations by name, and
 * turns a list of settings into one ConversionOptions or an exception that tells the user why not.
 * A descriptor binds an id and its flags to a pair of read and write functions on
 * ConversionOptions, so the checks and messages work on text alone. The descriptor list and the
 * shared table are built on first use and then kept, so pointers into them may be held. Options
 * refer to each other by id text: a renamed id must also change in dependsOn, in the destinations'
 * id lists and in the literals applySettings compares with.
 */
#include "app/destination_table.h"

#include <algorithm>
#include <stdexcept>

#include "kit/folders/folders_catalog_creator.h"

namespace tremoline::app {
namespace {

std::string yesNo(bool value) { return value ? "yes" : "no"; }

// The kebab-case names of an enumeration's cases, in raw-value order.
template <typename Enum>
struct EnumNames {
  // The position is the mapping: names[i] belongs to the case whose raw value is i. A new case
  // needs its name at the same position, and a swap in either list changes meanings without a
  // compile error.
  std::vector<std::string> names;
  // A raw value beyond the list makes at() throw std::out_of_range.
  std::string nameOf(Enum value) const { return names.at(static_cast<std::size_t>(value)); }
  // The inverse of nameOf by position: in previewRules "when-lossy" is found at index 2 and
  // becomes the case with raw value 2. The name must be in the list, so aliases have to go through
  // canonical and the text through accepts beforehand.
  Enum valueOf(const std::string& name) const {
    const auto it = std::find(names.begin(), names.end(), name);
    return static_cast<Enum>(it - names.begin());
  }
};

// These tables live at namespace scope because the read and write functions made by choice() keep
// references to them for as long as the descriptors exist.
const EnumNames<kit::FolderLayoutType> layouts{{"flat", "year-month", "year-month-day", "project-year-month",
                                                "project-year-month-day", "project", "year-year-month-day"}};
const EnumNames<kit::LibraryStructureExportType> structures{{"same-as-original", "separate-albums-and-projects"}};
const EnumNames<kit::PreviewImportType> previewRules{{"never", "when-approximate-or-lossy", "when-lossy", "always"}};
const EnumNames<kit::PreviewImportQuality> previewQualities{{"full-size-only", "large-size", "any-size"}};
const EnumNames<kit::ExifBurnOption> gpsRules{{"never", "previews", "masters", "all"}};
const EnumNames<kit::PresetsConversionType> presetRules{{"never", "tag", "apply"}};

// The pointer to member ties the descriptor to one bool field. Dependencies and aliases start out
// empty; makeOptions adds them to the returned descriptor where needed.
DestinationOption toggle(std::string id, std::string flag, std::string negation, std::string help,
                         bool ConversionOptions::*field) {
  DestinationOption option;
  option.id = std::move(id);
  option.flag = std::move(flag);
  option.negation = std::move(negation);
  option.kind = OptionKind::toggle;
  option.help = std::move(help);
  option.read = [field](const ConversionOptions& o) { return yesNo(o.*field); };
  // Any text other than "yes" clears the field, so a misspelt value would count as "no" unless
  // accepts has turned it down first.
  option.write = [field](ConversionOptions& o, const std::string& value) { o.*field = value == "yes"; };
  return option;
}

// The same table feeds both the accepted values and the conversion to and from the enumeration, so
// what accepts lets through is a name valueOf can find.
template <typename Enum>
DestinationOption choice(std::string id, std::string flag, std::string help, const EnumNames<Enum>& names,
                         Enum ConversionOptions::*field) {
  DestinationOption option;
  option.id = std::move(id);
  option.flag = std::move(flag);
  option.kind = OptionKind::choice;
  option.values = names.names;
  option.help = std::move(help);
  // `names` is captured by reference and `field` by value: a table passed in here must outlive the
  // descriptor, so a local or temporary one will not do.
  option.read = [&names, field](const ConversionOptions& o) { return names.nameOf(o.*field); };
  option.write = [&names, field](ConversionOptions& o, const std::string& value) { o.*field = names.valueOf(value); };
  return option;
}

// The text goes into the field unchanged. Descriptors whose field is a string but whose values are
// limited also start here and have their kind changed to choice afterwards.
DestinationOption text(std::string id, std::string flag, std::string help, std::string ConversionOptions::*field) {
  DestinationOption option;
  option.id = std::move(id);
  option.flag = std::move(flag);
  option.kind = OptionKind::text;
  option.help = std::move(help);
  option.read = [field](const ConversionOptions& o) { return o.*field; };
  option.write = [field](ConversionOptions& o, const std::string& value) { o.*field = value; };
  return option;
}

// The order of the push_back calls is the order options() reports. A descriptor is copied into the
// list, so its aliases and dependencies must be set before it is pushed; later changes to the
// local variable would not reach the list.
std::vector<DestinationOption> makeOptions() {
  std::vector<DestinationOption> list;
  list.push_back(text("name", "--name", "name of the converted catalog (default: the source's name)",
                      &ConversionOptions::fileConvertedName));
  list.push_back(toggle("xmp", "--xmp", "", "write an XMP sidecar beside each copied master",
                        &ConversionOptions::exportSideCarXMP));
  auto ignoreVideos = toggle("ignore-videos", "--ignore-videos", "",
                             "leave the videos out of the conversion (videos are converted unless this is given)",
                             &ConversionOptions::ignoreVideos);
  ignoreVideos.aliases = {"--no-videos"};
  list.push_back(ignoreVideos);
  auto separateVideos = toggle("separate-videos", "--separate-videos", "--no-separate-videos",
                               "keep copied videos in a folder tree of their own",
                               &ConversionOptions::separateImageAndVideoMasterHierarchies);
  // The pair reads as "without effect while ignore-videos is yes". applySettings compares
  // inactiveWhen with what the other option's read returns, so it must be a canonical value, not
  // an alias.
  separateVideos.dependsOn = "ignore-videos";
  separateVideos.inactiveWhen = "yes";
  list.push_back(separateVideos);
  auto copy = toggle("copy", "--copy", "--reference",
                     "copy the masters into the destination (--reference keeps them where they are)",
                     &ConversionOptions::copyReferencedMasterFiles);
  copy.aliases = {"--copy-masters"};
  list.push_back(copy);
  auto layout = choice("layout", "--layout", "folder layout of the copied masters", layouts,
                       &ConversionOptions::targetFolderStructure);
  layout.valueAliases = {{"year", "year-year-month-day"}};
  // Layout matters while masters are copied: with copy at "no", which the user types as
  // --reference, giving --layout is an error.
  layout.dependsOn = "copy";
  layout.inactiveWhen = "no";
  list.push_back(layout);
  list.push_back(choice("library-structure", "--library-structure",
                        "keep the source's albums and projects as they are, or separate them", structures,
                        &ConversionOptions::targetLibraryStructure));
  auto version = text("lightroom-version", "--lightroom-version", "Lightroom Classic catalog generation to write",
                      &ConversionOptions::targetLibraryVersion);
  // The field is a string, so there is no enumeration table: the kind is switched to choice and
  // accepts then checks against `values`, while read and write keep passing the plain text. The
  // Photos and Capture One version options work likewise and share this same field, each with its
  // own list.
  version.kind = OptionKind::choice;
  version.values = {"v12", "v10", "v9", "v8"};
  list.push_back(version);
  auto previews = choice("previews", "--previews", "when the source's previews are imported beside the versions",
                         previewRules, &ConversionOptions::previewImportType);
  previews.valueAliases = {{"lossy", "when-lossy"},
                           {"approximate-or-lossy", "when-approximate-or-lossy"},
                           {"lossy-or-approximate", "when-approximate-or-lossy"}};
  list.push_back(previews);
  auto quality = choice("preview-quality", "--preview-quality", "which previews qualify for import", previewQualities,
                        &ConversionOptions::previewImportQuality);
  quality.valueAliases = {{"full", "full-size-only"}, {"large", "large-size"}, {"any", "any-size"}};
  // The quality, the suffix and the suffix in version names all hang on previews, whose default
  // counts as well: where that is "never", giving one of them without --previews is refused.
  quality.dependsOn = "previews";
  quality.inactiveWhen = "never";
  list.push_back(quality);
  auto suffix = text("preview-suffix", "--preview-suffix", "suffix added to the names of imported preview files",
                     &ConversionOptions::previewFileNameSuffix);
  suffix.dependsOn = "previews";
  suffix.inactiveWhen = "never";
  list.push_back(suffix);
  auto inName =
      toggle("preview-suffix-in-version-name", "--preview-suffix-in-version-name", "",
             "add the preview suffix to the version names too", &ConversionOptions::applyPreviewSuffixToVersionName);
  inName.aliases = {"--suffix-version-names", "--preview-suffix-in-name"};
  inName.dependsOn = "previews";
  inName.inactiveWhen = "never";
  list.push_back(inName);
  list.push_back(toggle("develop", "--develop", "--no-develop", "carry the develop settings over",
                        &ConversionOptions::shouldTransferDevelopSettings));
  auto referenceFolders = toggle("reference-folders", "--reference-folders", "",
                                 "record the folders of the referenced masters as the catalog's folders",
                                 &ConversionOptions::createReferencedFolders);
  referenceFolders.dependsOn = "copy";
  // The opposite of layout's condition: this one is without effect when masters are copied, since
  // it concerns referenced ones.
  referenceFolders.inactiveWhen = "yes";
  list.push_back(referenceFolders);
  // Filled in by hand because toggle() maps "yes" to true, while this option is the reverse view
  // of the field behind separate-videos: "yes" here stores false there. Giving both as "yes"
  // therefore undoes the first, which applySettings reports as a contradiction.
  DestinationOption withMasters;
  withMasters.id = "videos-with-masters";
  withMasters.flag = "--videos-with-masters";
  withMasters.kind = OptionKind::toggle;
  withMasters.help = "copy the videos into the masters folder rather than a folder of their own";
  withMasters.read = [](const ConversionOptions& o) { return yesNo(!o.separateImageAndVideoMasterHierarchies); };
  withMasters.write = [](ConversionOptions& o, const std::string& value) {
    o.separateImageAndVideoMasterHierarchies = value != "yes";
  };
  withMasters.dependsOn = "ignore-videos";
  withMasters.inactiveWhen = "yes";
  list.push_back(withMasters);
  list.push_back(toggle("skip-file-metadata", "--skip-file-metadata", "",
                        "do not read the metadata of the master files themselves (quicker; the catalog's own "
                        "metadata is kept)",
                        &ConversionOptions::skipFileMetadata));
  list.push_back(toggle("embed", "--embed", "",
                        "keep the photos inside the library rather than beside it or where they are",
                        &ConversionOptions::embedMediaInLibrary));
  auto photosVersion = text("photos-version", "--photos-version",
                            "Apple Photos library to write: v6 opens in macOS Monterey and later, v5 in macOS Big "
                            "Sur and always holds its photos",
                            &ConversionOptions::targetLibraryVersion);
  photosVersion.kind = OptionKind::choice;
  photosVersion.values = {"v6", "v5"};
  list.push_back(photosVersion);
  auto captureOneVersion = text("captureone-version", "--captureone-version", "Capture One catalog generation to write",
                                &ConversionOptions::targetLibraryVersion);
  captureOneVersion.kind = OptionKind::choice;
  captureOneVersion.values = {"v23", "v21", "v20"};
  list.push_back(captureOneVersion);
  list.push_back(choice("gps", "--gps", "where the GPS position is written into copied files", gpsRules,
                        &ConversionOptions::exifGPSBurnOption));
  list.push_back(choice("presets", "--presets", "whether the source's presets become styles, and are applied",
                        presetRules, &ConversionOptions::presetConversionOption));
  list.push_back(toggle("iptc-status-names", "--iptc-status-names", "",
                        "name the versions after their IPTC status title",
                        &ConversionOptions::useIPTCStatusForVersionName));
  // The models adjust develop settings alone.
  auto models =
      toggle("models", "--models", "--no-models", "pass the converted develop settings through the conversion models",
             &ConversionOptions::adjustDevelopSettingsUsingML);
  models.dependsOn = "develop";
  models.inactiveWhen = "no";
  list.push_back(models);
  // Both folders serve the presets alone: without them nothing is read or written there.
  auto styles = text("styles-folder", "--styles-folder", "folder that receives the styles made from presets",
                     &ConversionOptions::stylesFolderPath);
  styles.dependsOn = "presets";
  styles.inactiveWhen = "never";
  list.push_back(styles);
  auto presetsFolder =
      text("lightroom-presets", "--lightroom-presets", "folder of the Lightroom presets a Lightroom source uses",
           &ConversionOptions::lightroomPresetsFolderPath);
  presetsFolder.dependsOn = "presets";
  presetsFolder.inactiveWhen = "never";
  list.push_back(presetsFolder);
  // Merge and force are two separate fields, so setting one does not undo the other and the
  // contradiction check cannot see the clash; applySettings tests the pair on its own.
  list.push_back(toggle("merge", "--merge", "",
                        "write into an export folder that is not empty: files identical to the ones the run would "
                        "write are kept, the others get free names; nothing there is replaced",
                        &ConversionOptions::mergeIntoExportFolder));
  list.push_back(toggle("force", "--force", "",
                        "write into an export folder that is not empty, beside what it holds: the run makes a new "
                        "folder of a free name in it (\"Tremoline Export\", \"Tremoline Export-1\" ...)",
                        &ConversionOptions::forceIntoExportFolder));
  return list;
}

}  // namespace

// Gives the placeholder for help and error messages. A toggle takes no value and gets none; a
// choice lists its values, such as "never|tag|apply" for presets. For text the id decides:
// "styles-folder" and "lightroom-presets" give DIR, "preview-suffix" gives TEXT. A new folder
// option needs "folder" or "presets" in its id to be shown as DIR.
std::string DestinationOption::valueName() const {
  if (kind == OptionKind::toggle) return "";
  if (kind == OptionKind::text)
    return id == "name"                                                                        ? "NAME"
           : id.find("folder") != std::string::npos || id.find("presets") != std::string::npos ? "DIR"
                                                                                               : "TEXT";
  std::string joined;
  for (const auto& value : values) joined += (joined.empty() ? "" : "|") + value;
  return joined;
}

namespace {

// An option's value as the user types it: "--reference", "--no-models", "--layout flat".
std::string typedSetting(const DestinationOption& option, const std::string& value) {
  if (option.kind != OptionKind::toggle) return option.flag + " " + value;
  if (value == "yes") return option.flag;
  // A toggle without a negation has no flag for "no", so messages say "--xmp off" instead; that is
  // wording for the reader, not a flag of the table.
  return !option.negation.empty() ? option.negation : option.flag + " off";
}

}  // namespace

// Looks up the option depended on and words its blocking value as a flag. For models this is
// develop at "no", giving "--no-develop"; for layout it is copy at "no", giving "--reference"; for
// preview-quality, "--previews never". An id the table does not know is returned as it stands.
std::string DestinationOption::inactiveFlag() const {
  if (dependsOn.empty()) return "";
  const auto* master = DestinationTable::option(dependsOn);
  if (!master) return dependsOn;
  return typedSetting(*master, inactiveWhen);
}

// Older spellings count as accepted because the value is made canonical first: "--layout year" is
// looked up as "year-year-month-day". Accepting does not convert, so a caller must still pass
// canonical(value) to write. Text takes anything, the empty string included.
bool DestinationOption::accepts(const std::string& value) const {
  if (kind == OptionKind::toggle) return value == "yes" || value == "no";
  if (kind == OptionKind::text) return true;
  return std::find(values.begin(), values.end(), canonical(value)) != values.end();
}

// One lookup, without following chains: an alias must map straight to an entry of `values`, or
// accepts will turn it down.
std::string DestinationOption::canonical(const std::string& value) const {
  const auto alias = valueAliases.find(value);
  return alias == valueAliases.end() ? value : alias->second;
}

bool Destination::offers(std::string_view optionId) const {
  return std::find(optionIds.begin(), optionIds.end(), optionId) != optionIds.end();
}

// Wider than offers: "merge" and "force" can be accepted through the second list without appearing
// in the settings pane.
bool Destination::accepts(std::string_view optionId) const {
  return offers(optionId) ||
         std::find(exportFolderOptionIds.begin(), exportFolderOptionIds.end(), optionId) != exportFolderOptionIds.end();
}

// An accepted option gives no refusal. Otherwise the message starts with the flag as typed if
// given, else the option's main flag, else the bare id when the table has no such option. The
// destination's own reason is preferred to the general "has no such setting".
std::optional<std::string> Destination::refusal(std::string_view optionId, std::string_view usedFlag) const {
  if (accepts(optionId)) return std::nullopt;
  const auto* option = DestinationTable::option(optionId);
  const std::string flag = !usedFlag.empty() ? std::string(usedFlag) : option ? option->flag : std::string(optionId);
  const auto reason = refusalReasons.find(std::string(optionId));
  return flag + " has no effect for --to " + name + ": " +
         (reason != refusalReasons.end() ? reason->second : description + " has no such setting");
}

const std::vector<DestinationOption>& DestinationTable::options() {
  // Calls the file-local makeOptions, not the member of that name in Destination, which makes
  // conversion options. The list is const and lives until the program ends, so the pointers that
  // option() and optionForFlag() return, and that OptionSetting holds, stay valid.
  static const std::vector<DestinationOption> list = makeOptions();
  return list;
}

const DestinationOption* DestinationTable::option(std::string_view id) {
  for (const auto& option : options()) {
    if (option.id == id) return &option;
  }
  return nullptr;
}

// Flag, negation and alias all lead to the same descriptor: "--copy", "--reference" and
// "--copy-masters" each return copy. The result does not tell which was used, so a caller must
// compare the flag with `negation` to know whether the value is "yes" or "no".
const DestinationOption* DestinationTable::optionForFlag(std::string_view flag) {
  for (const auto& option : options()) {
    // The empty test keeps an empty flag from matching the first toggle that has no negation.
    if (option.flag == flag || (!option.negation.empty() && option.negation == flag)) return &option;
    if (std::find(option.aliases.begin(), option.aliases.end(), flag) != option.aliases.end()) return &option;
  }
  return nullptr;
}

DestinationTable::DestinationTable(std::vector<Destination> destinations) : destinations_(std::move(destinations)) {}

const DestinationTable& DestinationTable::shared() {
  static const DestinationTable table(builtDestinations());
  return table;
}

const Destination* DestinationTable::find(std::string_view name) const {
  for (const auto& destination : destinations_) {
    if (destination.name == name) return &destination;
  }
  return nullptr;
}

// Where several rows share a kind the first one wins, so the row order decides. The pointer refers
// into this table and is valid as long as the table is.
const Destination* DestinationTable::find(const kit::CatalogType& kind) const {
  for (const auto& destination : destinations_) {
    if (destination.kind == kind) return &destination;
  }
  return nullptr;
}

// Falls back to the first row when nothing is preferred or the preferred kind has no row; null
// comes back for an empty table alone.
const Destination* DestinationTable::defaultDestination(const std::optional<kit::CatalogType>& preferred) const {
  if (preferred) {
    if (const auto* found = find(*preferred)) return found;
  }
  return destinations_.empty() ? nullptr : &destinations_.front();
}

std::string DestinationTable::names() const {
  std::string joined;
  for (const auto& destination : destinations_) joined += (joined.empty() ? "" : ", ") + destination.name;
  return joined;
}

// Starts from the destination's defaults, writes the settings one by one, lets the destination
// settle them, then checks rules that need the final values. Errors leave by exception, so a
// caller gets a complete result or none. Each setting must carry a descriptor, and the destination
// must have makeOptions set; settle and sourceRefusal may be empty, and an absent source means its
// kind is unknown.
ConversionOptions applySettings(const Destination& destination, const std::vector<OptionSetting>& settings,
                                const std::optional<kit::CatalogType>& source) {
  ConversionOptions options = destination.makeOptions();
  for (std::size_t index = 0; index < settings.size(); ++index) {
    const auto& setting = settings[index];
    // Lets the refusal name what was typed: copy at "no" is reported as --reference. In the other
    // cases an empty text is passed and refusal falls back to the main flag.
    const bool negated =
        setting.option->kind == OptionKind::toggle && setting.value == "no" && !setting.option->negation.empty();
    if (auto refusal = destination.refusal(setting.option->id, negated ? setting.option->negation : ""))
      throw std::invalid_argument(*refusal);
    if (destination.sourceRefusal) {
      if (auto refusal = destination.sourceRefusal(setting.option->id, source)) throw std::invalid_argument(*refusal);
    }
    // Must come before the write, which relies on a value it can convert. For gps the message
    // reads "--gps takes never|previews|masters|all, not '...'".
    if (!setting.option->accepts(setting.value)) {
      throw std::invalid_argument(setting.option->flag + " takes " + setting.option->valueName() + ", not '" +
                                  setting.value + "'");
    }
    setting.option->write(options, setting.option->canonical(setting.value));
    // A later setting that undoes an earlier one ("--copy --reference"): the user meant one of them,
    // and the run must not guess which.
    for (std::size_t earlier = 0; earlier < index; ++earlier) {
      const auto& before = settings[earlier];
      // Reads each earlier setting back after the new write. After "--copy --reference" copy reads
      // "no" where "yes" was asked for, so this throws; repeating the same value passes. It also
      // catches different options on one field, such as "--separate-videos --videos-with-masters".
      // The earlier value is made canonical because read returns canonical names: "lossy" would
      // otherwise differ from "when-lossy".
      if (before.option->read(options) == before.option->canonical(before.value)) continue;
      throw std::invalid_argument(typedSetting(*before.option, before.option->canonical(before.value)) + " and " +
                                  typedSetting(*setting.option, setting.option->canonical(setting.value)) +
                                  " contradict each other; give one of them");
    }
  }
  // Runs after all writes and before the checks below, so those judge the settled values. The
  // settings go along because the options alone cannot show whether a value was chosen or is a
  // default.
  if (destination.settle) destination.settle(options, settings);
  // A dependent option the user set while what it depends on leaves it without effect.
  for (const auto& setting : settings) {
    const auto& option = *setting.option;
    if (option.dependsOn.empty()) continue;
    // A toggle turned off asks for nothing: a script's "--no-models" stays harmless.
    if (option.kind == OptionKind::toggle && setting.value == "no") continue;
    // The value compared is the final one, whether the user set it or it is a default. Where the
    // destination does not offer the option depended on, the check is skipped, as the user could
    // not have changed it there.
    const auto* master = DestinationTable::option(option.dependsOn);
    if (master && destination.offers(master->id) && master->read(options) == option.inactiveWhen)
      throw std::invalid_argument(option.flag + " has no effect with " + option.inactiveFlag());
  }
  // Tests the fields rather than the settings given, so values from the defaults or from settle
  // count too.
  if (options.mergeIntoExportFolder && options.forceIntoExportFolder) {
    throw std::invalid_argument(
        "--merge and --force exclude each other: merge into the folder's tree, or write "
        "beside what the folder holds");
  }
  // A sidecar is written beside a copied master; the files of a folder tree are all referenced.
  const bool xmpGiven = std::any_of(settings.begin(), settings.end(),
                                    [](const OptionSetting& s) { return s.option->id == "xmp" && s.value == "yes"; });
  // Needs an explicit "--xmp": a default of true passes without complaint. With an unknown source
  // the check is skipped.
  if (xmpGiven && !options.copyReferencedMasterFiles && source && source->isFolderTree()) {
    throw std::invalid_argument("--xmp has no effect with --reference for a " + source->name() +
                                " catalog: its files stay where they are, and no sidecar is written beside them");
  }
  // Likewise its videos: none is copied, so where copies would go is no choice; the default is taken.
  if (!options.copyReferencedMasterFiles && source && source->isFolderTree()) {
    // A second fresh set of defaults serves for comparison: stating the default of separate-videos
    // is harmless and passes, while a value that differs from it is refused. As the values are
    // read after settle, a choice that settle put back to the default passes too.
    const auto defaults = destination.makeOptions();
    for (const auto& s : settings) {
      if (s.option->id != "separate-videos" || s.option->read(options) == s.option->read(defaults)) continue;
      throw std::invalid_argument(typedSetting(*s.option, s.option->read(options)) +
                                  " has no effect with --reference for a " + source->name() +
                                  " catalog: its files stay where they are, and no video is copied");
    }
  }
  // Looks at the final layout, so a project layout that comes from the defaults is refused as
  // well, even without --layout. Unlike the sidecar and video checks, an unknown source fails
  // here, because nothing shows that it has projects.
  if (kit::isProjectBased(options.targetFolderStructure) &&
      (!source || !source->enablesExtendedFolderExportOptions())) {
    throw std::invalid_argument("--layout " + DestinationTable::option("layout")->read(options) +
                                " needs a source with projects; a " + (source ? source->name() : "unknown") +
                                " catalog has none");
  }
  return options;
}

}  // namespace tremoline::app
