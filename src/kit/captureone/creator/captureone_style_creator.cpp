/*
 * Turns a preset's develop settings into the XML text of a style and puts it on disk under a file
 * name that does not clash. makeStyle checks the preset's file, reads its settings and has
 * styleText lay them out as keys; the document it gives back knows its own path, and save writes
 * it. stylePlace decides on the name beforehand: it tries numbered names in a fixed order and
 * settles on the file that already holds this style, or on the first free one. The task at the end
 * runs one preset through these steps, with the folder and file name chosen for it, and reports a
 * std::exception as a failed result.
 */
#include "kit/captureone/creator/captureone_style_creator.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <system_error>
#include <unordered_map>

#include "core/util/number_date_helpers.h"
#include "core/util/path_string_helpers.h"
#include "kit/adjustments/develop_settings_xmp.h"
#include "kit/captureone/creator/captureone_ml_models.h"
#include "kit/captureone/creator/captureone_task_context.h"
#include "kit/captureone/tasks/captureone_develop_settings.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/export_location.h"
#include "kit/conversion/file_tasks.h"
#include "kit/metadata/xml_text_detail.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace fs = std::filesystem;
namespace {

constexpr const char* kMigratedFolder = "Migrated By Tremoline";
// Two points, (0,0) and (1,1), written as x,y pairs with a semicolon between them: output equals
// input. It fills the curve keys of a preset without that curve.
constexpr const char* kIdentityCurve = "0.000,0.000;1.000,1.000";

std::string number(double value) { return core::formatted(value, 5); }

std::string curveText(const std::optional<Curve>& curve) {
  if (!curve || curve->empty()) return kIdentityCurve;
  return asCaptureOneString(*curve);
}

// The n-th file name a style of `name` tries; the name gives up whole characters for the number and
// the extension, so a long preset name still names a file.
std::string styleFileName(const std::string& name, unsigned long long n) {
  // The first try has no number: "Vivid" gives "Vivid.costyle", then "Vivid 2.costyle", "Vivid
  // 3.costyle". Number and extension go in as one suffix, apart from the name, so shortening
  // cannot cut them.
  return core::joinedWithinLongestName(sanitizedPathComponent(name),
                                       (n > 1 ? " " + std::to_string(n) : std::string()) + ".costyle");
}

// The name and UUID a style file holds; absent when it is no style that can be read.
struct HeldStyle {
  std::optional<std::string> name;
  std::optional<std::string> uuid;
};
// No value means the file cannot be judged at all; a value without a UUID means it was read but
// names none. stylePlace passes over both, so neither is taken for an earlier run's style.
std::optional<HeldStyle> heldStyle(const fs::path& path) {
  std::error_code error;
  // A failed file_size gives the largest uintmax_t, which is over the limit of 1 MiB too, so a
  // file whose size cannot be read is turned away here as well.
  if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > 1024 * 1024) return std::nullopt;
  pugi::xml_document document;
  if (!document.load_file(path.c_str(), pugi::parse_default | pugi::parse_trim_pcdata)) return std::nullopt;
  HeldStyle held;
  for (const auto& element : document.document_element().children("E")) {
    const std::string key = element.attribute("K").value();
    const auto value = element.attribute("V");
    if (key == "Name" && value && !held.name) held.name = value.value();
    // The first UUID element decides. One without a V attribute makes the whole file no style,
    // whereas a Name without V is merely skipped and leaves the name absent.
    if (key == "UUID" && !held.uuid) {
      if (!value) return std::nullopt;
      held.uuid = value.value();
    }
  }
  return held;
}

}  // namespace

// Collection "Film" and name "Vivid" give "PresetDefinitionUUID|Film|Vivid|". CaptureOneEntityKey
// builds the same text for a preset definition when its first part is "Film|Vivid", so the two
// shapes have to change together.
std::string presetStyleKey(const std::string& collection, const std::string& name) {
  return "PresetDefinitionUUID|" + collection + "|" + name + "|";
}

fs::path CaptureOneStyleDocument::filePath() const {
  // A given fileName is used as it stands, neither sanitized nor shortened; only the name derived
  // from `name` goes through styleFileName.
  return fs::path(destinationFolder) / (fileName.empty() ? styleFileName(name, 1) : fileName);
}

void CaptureOneStyleDocument::save() const {
  // Checked before anything touches the disk: with an empty folder filePath would be relative, and
  // the style would land in the working directory.
  if (destinationFolder.empty()) {
    throw CaptureOneStyleCreatorError(CaptureOneStyleCreatorError::Case::cannotAccessDefaultLocationForStyles,
                                      "There is no folder for the style " + name);
  }
  // Has to come before the open below, which needs the folder to exist. A failure here throws
  // filesystem_error.
  fs::create_directories(destinationFolder);
  const auto path = filePath();
  TREMOLINE_KIT_LOG(platform::LogLevel::debug, "Writing Migrated CaptureOne Style '" + name + "' to " + path.string());
  // A style already there is the user's or an earlier run's: it is kept as it is. A style cut short
  // (full disk, killed run) would be kept the same way and never written again, so it takes its
  // name only once whole.
  const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) throw std::system_error(errno, std::generic_category(), "Cannot write the style " + path.string());
  const int code = createWholeFile(folder, path.filename().string(), text, nullptr);
  ::close(folder);
  // The result is an errno value, with 0 for success. The folder's descriptor is closed by now, so
  // neither throw below leaves it open. EEXIST gets an error of its own, so that a caller can tell
  // a kept style from a failed write.
  if (code == EEXIST) {
    throw CaptureOneStyleCreatorError(CaptureOneStyleCreatorError::Case::styleExists,
                                      "The style " + path.string() + " exists already");
  }
  if (code != 0) throw std::system_error(code, std::generic_category(), "Cannot write the style " + path.string());
}

std::string CaptureOneStyleCreator::destinationFolder(const std::string& collection) const {
  // The empty text travels on into the document, where save refuses it with an error of its own.
  if (stylesFolder_.empty()) return {};
  // Without `collections_`, two collections whose names sanitize alike share one folder.
  const std::string folder = collections_ ? collections_->folderFor(collection) : sanitizedPathComponent(collection);
  return (fs::path(stylesFolder_) / kMigratedFolder / folder).string();
}

fs::path CaptureOneStyleCreator::stylePath(const std::string& name, const std::string& collection) const {
  // A document without text serves only to reuse filePath. The disk is not looked at, so this is
  // the unnumbered name even if another style holds it.
  return CaptureOneStyleDocument{{}, name, destinationFolder(collection), {}}.filePath();
}

// Say "B_W.costyle" holds the name "B/W" and the style "B_W" is wanted: the first try meets a file
// of another name, the second, "B_W 2.costyle", is free and comes back without a UUID. On the next
// run the second try finds its own name in that file and gives its UUID.
CaptureOneStyleCreator::Place CaptureOneStyleCreator::stylePlace(
    const std::string& name, const std::string& collection, const std::function<bool(const fs::path&)>& taken) const {
  if (stylesFolder_.empty()) return {stylePath(name, collection), std::nullopt};
  const fs::path folder = destinationFolder(collection);
  // The folder's files by the key a Mac's disk compares names with: what lies there in another
  // spelling of a name is that very file on such a disk.
  std::unordered_map<std::string, std::string> held;
  std::error_code error;
  // An error ends the listing without a throw. A folder that does not exist yet thus leaves the
  // map empty, and the first name not taken wins.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const auto file = entry->path().filename().string();
    held.emplace(core::fileSystemNameKey(file), file);
  }
  for (unsigned long long n = 1;; ++n) {
    const std::string file = styleFileName(name, n);
    const auto there = held.find(core::fileSystemNameKey(file));
    if (there == held.end()) {
      // `taken` is asked only about names with no file on the disk; it keeps apart styles that
      // this run has placed but not yet written.
      if (taken && taken(folder / file)) continue;
      return {folder / file, std::nullopt};
    }
    // A style without a name of its own is taken as this name's, as styles were before they held one.
    const auto style = heldStyle(folder / there->second);
    // The path uses the spelling found on the disk, not the one just tried. A file that is
    // unreadable, over the size limit or without a UUID counts as someone else's, and the next
    // number is tried.
    if (style && style->uuid && (!style->name || *style->name == name)) return {folder / there->second, style->uuid};
  }
}

std::optional<std::string> CaptureOneStyleCreator::existingStyleUUID(const std::string& name,
                                                                     const std::string& collection) const {
  return stylePlace(name, collection).existingUUID;
}

std::string CaptureOneStyleCreator::escaped(const std::string& text) { return metadata_detail::xmlEscape(text); }

// The keys are gathered in a sorted map, so their order in the file does not depend on the order
// of the steps below. A setting the preset lacks mostly leaves its key out; the curves and the
// colour balance get a neutral value instead.
std::string CaptureOneStyleCreator::styleText(const PhotoDevelopmentAdjustment& develop, const std::string& name,
                                              const std::string& uuid, std::shared_ptr<const ModelLibrary> models) {
  std::map<std::string, std::string> keys;
  keys["Name"] = name;
  keys["UUID"] = uuid;
  keys["StyleSource"] = "Styles";
  const auto& light = develop.light;
  if (light.contrast) keys["Contrast"] = number(*light.contrast);
  if (light.brightness) keys["Brightness"] = number(*light.brightness);
  if (develop.color.saturation) keys["Saturation"] = number(*develop.color.saturation);
  {
    // A holder of this style's own: its models load afresh, on first use.
    if (!models)
      models = std::make_shared<const ModelLibrary>(ModelLibrary::standardFolder(), std::make_shared<ModelUsage>());
    const LR_CO_DynamicRangeMLModel range(models);
    // A model that is not there keeps the preset's value (and is said); one that fails drops its key.
    const auto recovery = [&](const char* key, double source, auto&& predict) {
      try {
        keys[key] = number(predict().value_or(source));
      } catch (const std::exception&) {
      }
    };
    // In each of the four calls the preset's setting stands at its own place among the six
    // arguments and the other five are 0. A recovery therefore depends on that one setting, not on
    // the rest of the preset's tone.
    if (light.blacks)
      recovery("BlackRecovery", *light.blacks, [&] { return range.predictBlacks(0, 0, 0, 0, *light.blacks, 0); });
    if (light.whites)
      recovery("WhiteRecovery", *light.whites, [&] { return range.predictWhites(0, 0, 0, 0, 0, *light.whites); });
    if (light.shadows)
      recovery("ShadowRecovery", *light.shadows, [&] { return range.predictShadows(0, 0, 0, *light.shadows, 0, 0); });
    if (light.highlights) {
      recovery("HighlightRecoveryEx", *light.highlights,
               [&] { return range.predictHighlights(0, 0, *light.highlights, 0, 0, 0); });
    }
  }
  // Method and structure are fixed values that accompany an amount; without clarity all three keys
  // stay out.
  if (develop.effects.clarity) {
    keys["Clarity"] = number(*develop.effects.clarity);
    keys["ClarityMethod"] = "2";
    keys["ClarityStructure"] = "6.666667";
  }
  if (develop.effects.dehaze) {
    // The amount is doubled on the way: a dehaze of 30 is written as 60.
    keys["DehazeAmount"] = number(2 * *develop.effects.dehaze);
    keys["DehazeColor"] = "0.211999446153641;0.391483038663864;0.239516332745552";
  }
  // The two keys go together: a preset with only an amount, or only a detail value, gets neither.
  if (develop.details.noiseReductionAmount && develop.details.noiseReductionDetail) {
    keys["NrAmount"] = number(*develop.details.noiseReductionAmount);
    keys["NoiseDetailsAmount"] = number(*develop.details.noiseReductionDetail);
  }
  keys["GradationCurve"] = curveText(develop.curves.rgbCurve);
  keys["GradationCurveRed"] = curveText(develop.curves.redCurve);
  keys["GradationCurveGreen"] = curveText(develop.curves.greenCurve);
  keys["GradationCurveBlue"] = curveText(develop.curves.blueCurve);
  // The luma curve is part of the look, as the variants' layers keep it.
  keys["GradationCurveY"] = curveText(develop.curves.lumaCurve);
  const auto& grading = develop.colorGrading;
  const auto active = [](const HSLCorrection& c) { return c.hue != 0 || c.saturation != 0 || c.luminance != 0; };
  if (grading && grading->isEnabled &&
      (active(grading->highlights) || active(grading->midTones) || active(grading->shadows))) {
    const std::pair<const char*, const HSLCorrection*> wheels[] = {{"ColorBalanceHighlight", &grading->highlights},
                                                                   {"ColorBalanceMidtone", &grading->midTones},
                                                                   {"ColorBalanceShadow", &grading->shadows},
                                                                   {"ColorBalance", &grading->global}};
    for (const auto& [key, wheel] : wheels) {
      // The casts drop the fraction towards zero, so a hue of 210.7 goes in as 210. A wheel for
      // which no text comes back has its key left out.
      if (const auto text = captureOneColorBalanceString(
              static_cast<int>(wheel->hue), static_cast<int>(wheel->saturation), static_cast<int>(wheel->luminance)))
        keys[key] = *text;
    }
  } else {
    keys["ColorBalance"] = "1;1;1";
  }
  const auto& hsl = develop.hslChannelMixer;
  if (hsl.isEnabled)
    keys["ColorCorrections"] =
        captureOneColorCorrections(hsl.hueColorMix, hsl.saturationColorMix, hsl.lightnessColorMix);
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<SL Engine=\"900\">\n";
  // The keys are literals of this function and need no escaping. The values do, since the preset's
  // name is among them and may hold "&" or a quote.
  for (const auto& [key, value] : keys) text += "\t<E K=\"" + key + "\" V=\"" + escaped(value) + "\" />\n";
  text += "</SL>";
  return text;
}

CaptureOneStyleDocument CaptureOneStyleCreator::makeStyle(const PresetDefinition& preset,
                                                          const std::string& uuid) const {
  if (!preset.url) {
    throw CaptureOneStyleCreatorError(CaptureOneStyleCreatorError::Case::unsupportedSource,
                                      "The preset " + preset.name + " has no file");
  }
  std::error_code error;
  // With the error code passed in, a path that cannot be examined answers false, so it is reported
  // as not found instead of throwing.
  if (!fs::is_regular_file(*preset.url, error)) {
    throw CaptureOneStyleCreatorError(CaptureOneStyleCreatorError::Case::sourcePresetDefinitionNotFound,
                                      "The preset file " + *preset.url + " does not exist");
  }
  const auto develop = developAdjustmentFromXMPFile(*preset.url);
  return {styleText(develop, preset.name, uuid), preset.name, destinationFolder(preset.collection), {}};
}

std::unique_ptr<TaskResult> CaptureOneStyleCreationTask::run(CoordinatorTaskContext& context,
                                                             ConversionCoordinator& coordinator) {
  try {
    const CaptureOneStyleCreator creator(stylesFolder_);
    // Opened before makeStyle, because the models are asked inside it; missingMembers is read from
    // this scope afterwards.
    ModelUsage::ItemScope asked;
    auto style = creator.makeStyle(preset_, uuid_);
    // The creator here has no `collections`, so on its own it would use the plain sanitized folder
    // and the unnumbered file. The chosen values must be in place before filePath is asked, so
    // that the path checked is the path written.
    style.fileName = fileName_;
    if (!folder_.empty()) style.destinationFolder = folder_;
    if (auto* captureOne = dynamic_cast<CaptureOneTaskContext*>(&context))
      captureOne->recordPresetModelShortfall(preset_.name, asked.missingMembers());
    // Comes before save, whose first act is to create folders.
    coordinator.requireInsideDestination(style.filePath().string());
    style.save();
    return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  } catch (const std::exception& e) {
    return std::make_unique<BasicTaskResult>(BasicTaskResult::failure(
        description(), std::string("Failed to create a C1 Style because of error ") + localizedDescriptionOf(e),
        preset_.url ? fs::path(*preset_.url).filename().string() : std::string("-")));
  }
}

}  // namespace tremoline::kit
