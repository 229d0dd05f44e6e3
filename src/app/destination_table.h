#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversion_options.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/model/catalog_type.h"

namespace tremoline::app {

/// How an option takes its value on the command line.
enum class OptionKind {
  /// "--flag" sets it; "--negation", where there is one, clears it.
  toggle,
  /// "--flag VALUE" with VALUE one of `values`.
  choice,
  /// "--flag TEXT".
  text,
};

/// One option of a destination's settings pane, and how it reads and writes the options.
struct DestinationOption {
  std::string id;
  std::string flag;
  /// The flag that turns a toggle off ("--no-develop", "--reference"); empty when there is none.
  std::string negation;
  OptionKind kind = OptionKind::toggle;
  /// The kebab-case values of a choice.
  std::vector<std::string> values;
  std::string help;
  /// The option this one depends on, and the value of it under which this one has no effect.
  std::string dependsOn;
  std::string inactiveWhen;
  /// Older spellings still accepted.
  std::vector<std::string> aliases;
  /// Older spellings of values, and the value each stands for.
  std::map<std::string, std::string> valueAliases;
  /// The value as text ("yes"/"no" for a toggle).
  std::function<std::string(const ConversionOptions&)> read;
  /// Sets the value from a text that `accepts` said yes to.
  std::function<void(ConversionOptions&, const std::string&)> write;

  std::string valueName() const;
  /// How the user gives what leaves this option without effect ("--copy", "--no-develop",
  /// "--previews never"); empty when it depends on nothing.
  std::string inactiveFlag() const;
  bool accepts(const std::string& value) const;
  /// The value an older spelling stands for; the value itself otherwise.
  std::string canonical(const std::string& value) const;
};

/// One destination the command line and the desktop program offer.
struct Destination {
  /// The `--to` name.
  std::string name;
  kit::CatalogType kind;
  /// The options class of its pane.
  std::string optionsClass;
  /// The ids of the options that reach its writer, in pane order.
  std::vector<std::string> optionIds;
  /// The ids of the options on how a run uses an export folder that is not empty ("merge",
  /// "force"): chosen with the folder, not in the settings pane.
  std::vector<std::string> exportFolderOptionIds;
  /// Why an option outside `optionIds` has no effect here, where there is more to say than that.
  std::map<std::string, std::string> refusalReasons;
  /// Fresh options with this destination's defaults.
  std::function<ConversionOptions()> makeOptions;
  /// The writer's options built from the user's; none when the options cannot make any.
  std::function<std::unique_ptr<kit::CatalogCreatorOptions>(const ConversionOptions&)> creatorOptions;
  /// The writer for such options; null when it cannot be made.
  std::function<std::shared_ptr<kit::CatalogCreator>(const kit::CatalogCreatorOptions&)> makeCreator;
  /// Why an option has no effect for a source of this kind; none when it has one (may be empty).
  std::function<std::optional<std::string>(std::string_view optionId, const std::optional<kit::CatalogType>& source)>
      sourceRefusal;
  /// The rules between its options once all are set (the settings given, to tell an option the
  /// user chose from a default): settles them, or throws std::invalid_argument with the reason.
  std::function<void(ConversionOptions&, const std::vector<struct OptionSetting>&)> settle;
  /// Where the writer put the masters, for the run's summary; none where it says nothing.
  std::function<std::optional<std::string>(const kit::CatalogCreator&)> mastersPlacement;
  /// Whether the writer keeps the masters of a disk that is not here, where they lie (its catalog
  /// shows them offline), where another leaves them out.
  bool keepsOfflineMasters = false;
  /// A short text for help and error messages ("a folder tree").
  std::string description;

  /// Whether the settings pane has the option.
  bool offers(std::string_view optionId) const;
  /// Whether a run takes the option: a pane option or an export-folder option.
  bool accepts(std::string_view optionId) const;
  /// Why `optionId` has no effect for this destination; none when it has one.
  /// `usedFlag` names the option as the user wrote it (a negation, an alias).
  std::optional<std::string> refusal(std::string_view optionId, std::string_view usedFlag = {}) const;
};

/// The one place that knows the destinations: their `--to` names, their options classes, and one
/// descriptor per option. The command line's flags, its help, man page and completion and the
/// desktop panes are all filled from it; a new destination is a new row.
class DestinationTable {
 public:
  /// The table of this build: every destination whose writer is built.
  static const DestinationTable& shared();

  explicit DestinationTable(std::vector<Destination> destinations);

  /// Every destination option, each once, in pane order.
  static const std::vector<DestinationOption>& options();
  static const DestinationOption* option(std::string_view id);
  /// The option a command-line flag (or its negation or alias) names.
  static const DestinationOption* optionForFlag(std::string_view flag);

  const std::vector<Destination>& destinations() const { return destinations_; }
  const Destination* find(std::string_view name) const;
  const Destination* find(const kit::CatalogType& kind) const;
  /// The destination to preselect: `preferred` when it is built, else the first built one.
  const Destination* defaultDestination(const std::optional<kit::CatalogType>& preferred) const;
  /// The names, joined with ", ".
  std::string names() const;

 private:
  std::vector<Destination> destinations_;
};

/// The rows of the writers this build holds, in display order.
std::vector<Destination> builtDestinations();

/// An option set on the command line: its descriptor and the text given (empty for a toggle set on).
struct OptionSetting {
  const DestinationOption* option = nullptr;
  /// For a toggle: "yes" or "no".
  std::string value;
};

/// Applies settings to fresh options of `destination`. Throws std::invalid_argument with the reason
/// when an option has no effect there, a value is not one of the option's, or an option's dependency
/// leaves it without effect, or when --merge and --force are both given; project layouts need a
/// source that has projects.
ConversionOptions applySettings(const Destination& destination, const std::vector<OptionSetting>& settings,
                                const std::optional<kit::CatalogType>& source);

}  // namespace tremoline::app
