/*
 * Finds, loads and runs conversion models by member name, and keeps account of which members gave
 * values and which had no model. A prediction goes from ModelSlot, which picks values by setting
 * name, to ModelHolder, which loads its model once through ModelLibrary::load. The holder then
 * records the outcome in the library's ModelUsage, if it has one. A missing model is not an error:
 * the caller gets no value and the member's name is noted. modelShortfallTexts turns such names
 * into report lines.
 */
#include "kit/mlmodels/model_library.h"

#include <algorithm>
#include <iterator>

#include "kit/mlmodels/mlmodels_log.h"
#include "kit/mlmodels/model_registry.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

void ModelUsage::recordPrediction(std::string_view member) {
  std::lock_guard lock(mutex_);
  used_.emplace(member);
}

namespace {
// Innermost live scope of this thread; the scopes form a stack linked through outer_.
thread_local ModelUsage::ItemScope* currentItemScope = nullptr;
}  // namespace

ModelUsage::ItemScope::ItemScope() : outer_(currentItemScope) { currentItemScope = this; }
// Restores the enclosing scope, so scopes must end in the reverse order of their creation and on
// the thread that made them.
ModelUsage::ItemScope::~ItemScope() { currentItemScope = outer_; }

void ModelUsage::recordMissing(std::string_view member) {
  // Enclosing scopes get the name as well, so an outer item also lists what its nested items
  // lacked. The scopes belong to this thread alone and are filled before the lock is taken; the
  // mutex guards only the usage's own sets.
  for (auto* scope = currentItemScope; scope; scope = scope->outer_) scope->missing_.emplace(member);
  std::lock_guard lock(mutex_);
  missing_.emplace(member);
}

std::set<std::string> ModelUsage::missingMembers() const {
  // The set is copied while the lock is held, so the caller's copy does not change under later
  // recordings.
  std::lock_guard lock(mutex_);
  return missing_;
}

namespace {

std::optional<std::string> applicationOfCode(std::string_view code) {
  if (code == "AA") return "Aperture";
  if (code == "AP") return "Apple Photos";
  if (code == "CO") return "Capture One";
  if (code == "LR") return "Lightroom Classic";
  if (code == "LU") return "Luminar";
  return std::nullopt;
}

// The setting a member converts, in the order the lines are given.
struct SettingGroup {
  const char* name;
  const char* fallback;
};
// The order here is the order of the report lines, since groups are handled by index and kept in
// sorted sets. The white balance wording is also matched literally in the two-code
// modelShortfallTexts, so both must change together.
constexpr SettingGroup kSettingGroups[] = {
    {"white balance", "carried as recorded"},
    {"white balance offset", "carried as recorded"},
    {"exposure", "carried as recorded"},
    {"contrast", "carried as recorded"},
    {"saturation", "carried as recorded"},
    {"vibrance", "carried as recorded"},
    {"highlights", "carried as recorded"},
    {"shadows", "carried as recorded"},
    {"blacks", "carried as recorded"},
    {"whites", "carried as recorded"},
    {"black-and-white mix", "carried as recorded"},
    {"black-and-white exposure", "carried as recorded"},
    {"black-and-white contrast", "carried as recorded"},
};

std::optional<std::size_t> settingGroupOf(std::string_view setting) {
  // Looks a group up by its name, so the table can be reordered without touching the tests below;
  // a name not in the table gives no group.
  const auto index = [](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < std::size(kSettingGroups); ++i)
      if (name == kSettingGroups[i].name) return i;
    return std::nullopt;
  };
  // rfind(text, 0) == 0 tests for a prefix.
  if (setting.rfind("nRGB", 0) == 0) return index("white balance offset");
  if (setting == "Temperature" || setting == "Tint" || setting.rfind("Tristimulus", 0) == 0)
    return index("white balance");
  // The two exact names must be tested before the general "GrayMix" prefix, or they would be
  // counted as part of the mix.
  if (setting == "GrayMixExposure") return index("black-and-white exposure");
  if (setting == "GrayMixContrast") return index("black-and-white contrast");
  if (setting.rfind("GrayMix", 0) == 0) return index("black-and-white mix");
  static const std::pair<std::string_view, std::string_view> plain[] = {
      {"Exposure", "exposure"},     {"Contrast", "contrast"}, {"Saturation", "saturation"}, {"Vibrance", "vibrance"},
      {"Highlights", "highlights"}, {"Shadows", "shadows"},   {"Blacks", "blacks"},         {"Whites", "whites"}};
  for (const auto& [member, name] : plain)
    if (setting == member) return index(name);
  return std::nullopt;
}

std::string shortfallLine(std::size_t group, const std::string& pair) {
  return std::string(kSettingGroups[group].name) + ": " + kSettingGroups[group].fallback + ", no model for " + pair;
}

}  // namespace

std::vector<std::string> modelShortfallTexts(const std::set<std::string>& missingMembers) {
  // Pair text, then the groups it lacks.
  std::vector<std::pair<std::string, std::set<std::size_t>>> pairs;
  // A usable name has underscores at positions 2 and 5 and at least one character after them;
  // others are skipped.
  for (const auto& member : missingMembers) {
    // "<SRC>_<DST>_<Setting>Turi" or "<SRC>_<DST>_<Setting>_Generator".
    if (member.size() < 7 || member[2] != '_' || member[5] != '_') continue;
    const auto source = applicationOfCode(std::string_view(member).substr(0, 2));
    const auto destination = applicationOfCode(std::string_view(member).substr(3, 2));
    if (!source || !destination) continue;
    std::string_view setting = std::string_view(member).substr(6);
    // At most one suffix is removed, and only if something remains before it: "AA_LU_ShadowsTuri"
    // leaves "Shadows", which is group 7, "shadows".
    for (const std::string_view suffix : {std::string_view("Turi"), std::string_view("_Generator")}) {
      if (setting.size() > suffix.size() && setting.substr(setting.size() - suffix.size()) == suffix) {
        setting.remove_suffix(suffix.size());
        break;
      }
    }
    const auto group = settingGroupOf(setting);
    if (!group) continue;
    const std::string pair = *source + " → " + *destination;
    auto at = std::find_if(pairs.begin(), pairs.end(), [&](const auto& entry) { return entry.first == pair; });
    if (at == pairs.end()) {
      pairs.emplace_back(pair, std::set<std::size_t>{});
      // emplace_back may move the elements, so the iterator is taken afresh.
      at = pairs.end() - 1;
    }
    // Members of one group merge here: Temperature and Tint both give group 0 and so a single
    // line.
    at->second.insert(*group);
  }
  // Pairs are sorted by their display text; within a pair the set already yields the groups in
  // table order.
  std::sort(pairs.begin(), pairs.end());
  std::vector<std::string> lines;
  for (const auto& [pair, groups] : pairs)
    for (const auto group : groups) lines.push_back(shortfallLine(group, pair));
  return lines;
}

std::vector<std::string> modelShortfallTexts(std::string_view source, std::string_view destination) {
  std::set<std::string> members;
  const std::string prefix = std::string(source) + "_" + std::string(destination) + "_";
  for (const auto& member : allModelMembers()) {
    // Members that no conversion loads are left out, since their absence costs a conversion
    // nothing.
    if (member.usedByConversions && member.name.rfind(prefix, 0) == 0) members.emplace(member.name);
  }
  auto lines = modelShortfallTexts(members);
  // Capture One takes an edited white only as a white point, which only TIFF files get (from the
  // Planckian locus): the others keep the white they were shot with.
  if (destination == "CO") {
    // Only the plain white balance line is rewritten: "white balance: carried as recorded, no
    // model for X → Capture One" becomes "white balance: left as shot but in TIFF files, no model
    // for X → Capture One". The offset line does not match, because "offset" stands before its
    // colon.
    for (auto& line : lines) {
      const std::string carried = "white balance: carried as recorded, ";
      if (line.rfind(carried, 0) == 0)
        line = "white balance: left as shot but in TIFF files, " + line.substr(carried.size());
    }
  }
  return lines;
}

bool ModelUsage::anyModelUsed() const {
  std::lock_guard lock(mutex_);
  return !used_.empty();
}

std::set<std::string> ModelUsage::usedMembers() const {
  std::lock_guard lock(mutex_);
  return used_;
}

ModelLibrary::ModelLibrary(std::filesystem::path folder, std::shared_ptr<ModelUsage> usage)
    : folder_(std::move(folder)), usage_(std::move(usage)) {}

std::filesystem::path ModelLibrary::standardFolder() {
  try {
    return KespCatalogKitModule::bundle() / KespCatalogKitModule::mlModelsSubdirectory;
  } catch (const KitResourceBundleError&) {
    // Without resources there are no models: every member takes its no-model path.
    return {};
  }
}

std::shared_ptr<const ConversionModel> ModelLibrary::load(std::string_view member) const {
  // The registry is asked first, so a name it does not know never reaches the file system.
  const ModelMember* descriptor = findModelMember(member);
  if (descriptor == nullptr) return nullptr;
  // Member names are fixed identifiers, so the path cannot leave the folder.
  auto path = folder_ / (std::string(member) + ".json");
  std::error_code error;
  // The empty folder must be ruled out, as the path would otherwise be relative to the working
  // directory. The error_code overload makes a failed file check count as no file instead of
  // throwing.
  if (folder_.empty() || !std::filesystem::is_regular_file(path, error)) return nullptr;
  try {
    return ConversionModel::fromFile(*descriptor, path);
  } catch (const ConversionModelError& failure) {
    // A broken model file is treated as no model, but said so: a silently ignored file would make
    // conversions quietly fall back.
    mlmodelsLogWarning(failure.what(), "load(member:)");
    return nullptr;
  }
}

ModelHolder::ModelHolder(std::shared_ptr<const ModelLibrary> library, std::string member)
    : library_(std::move(library)), member_(std::move(member)) {}

const ConversionModel* ModelHolder::model() const {
  // A null result is kept too, so a missing model is not searched for again. If load throws, the
  // flag stays unset and the next call tries once more. call_once makes the finished write visible
  // to every caller, so model_ is read without a lock.
  std::call_once(once_, [this] {
    if (library_) model_ = library_->load(member_);
  });
  return model_.get();
}

// Does nothing when there is no library or the library has no usage.
void ModelHolder::noteMissing() const {
  if (library_ && library_->usage()) library_->usage()->recordMissing(member_);
}

std::optional<double> ModelHolder::predict(std::span<const double> values) const {
  const ConversionModel* loaded = model();
  if (loaded == nullptr) {
    noteMissing();
    return std::nullopt;
  }
  double value = loaded->predict(values);
  // Recorded only after predict has returned, so a throwing model is not counted as used. A loaded
  // model implies a library, hence no null test on library_ here.
  if (library_->usage()) library_->usage()->recordPrediction(member_);
  return value;
}

std::optional<double> ModelHolder::predict(const std::map<std::string, double>& namedValues) const {
  const ConversionModel* loaded = model();
  if (loaded == nullptr) {
    noteMissing();
    return std::nullopt;
  }
  // Names are resolved against the loaded model's own member, so here they are full feature names
  // including the prefix.
  double value = loaded->prediction(ModelInput::fromNamedValues(loaded->member(), namedValues)).value();
  if (library_->usage()) library_->usage()->recordPrediction(member_);
  return value;
}

ModelSlot::ModelSlot(std::shared_ptr<const ModelLibrary> library, std::string member, std::string featurePrefix)
    : featurePrefix_(std::move(featurePrefix)), holder_(std::move(library), std::move(member)) {}

std::optional<double> ModelSlot::predict(const std::map<std::string, double>& settings) const {
  const auto* loaded = holder_.model();
  // Asking for the model does not record anything, so the miss is noted here; the early return
  // keeps holder_.predict from noting it again.
  if (!loaded) {
    holder_.noteMissing();
    return std::nullopt;
  }
  // Each input takes the value of its own name; a value the member does not take is left aside.
  std::map<std::string, double> features;
  // With prefix "aa.", the input "aa.exposure" takes settings["exposure"] and is passed on under
  // its full name. An input with another prefix or without a matching setting is left out of the
  // map, not filled with a default.
  for (const auto& feature : loaded->member().inputs) {
    const std::string name(feature);
    if (name.rfind(featurePrefix_, 0) != 0) continue;
    const auto value = settings.find(name.substr(featurePrefix_.size()));
    if (value != settings.end()) features[name] = value->second;
  }
  // The holder reuses the model it already loaded and records the prediction.
  return holder_.predict(features);
}

}  // namespace tremoline::kit
