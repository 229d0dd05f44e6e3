// Which items of a run lose their edits, labels and times in Capture One, and their labels' colours
// in Lightroom, for the report.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/adjustments/captureone_develop_losses.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_loss_items.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/metadata/meta_container.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit::loss_items {

namespace {
std::optional<std::string> labelWithoutPlace(PhotoColorTag tag) {
  switch (tag) {
    case PhotoColorTag::grey:
      return "grey";
    case PhotoColorTag::cyan:
      return "cyan";
    case PhotoColorTag::brown:
      return "brown";
    default:
      return std::nullopt;
  }
}

// Lightroom colours red, yellow, green, blue and purple.
std::optional<std::string> labelWithoutLightroomColour(PhotoColorTag tag) {
  switch (tag) {
    case PhotoColorTag::orange:
      return "orange";
    case PhotoColorTag::pink:
      return "pink";
    default:
      return labelWithoutPlace(tag);
  }
}

// The versions and videos whose label `lost` names ("cyan").
std::vector<CatalogObjectProxy> labelItems(const ConversionCoordinator& coordinator,
                                           std::optional<std::string> (*lost)(PhotoColorTag)) {
  std::vector<CatalogObjectProxy> items;
  // The registry knows each version's label: only the labelled versions are looked up. One whose
  // master was never registered is not written.
  const auto& photos = coordinator.photoRegistry();
  for (std::uint32_t v = 0; v < photos.versionCount(); ++v)
    if (const auto label = lost(photos.colorTag(v)); label && photos.isRegistered(photos.masterOf(v)))
      items.push_back(
          CatalogObjectProxy::named(CatalogObjectProxy::Case::version, lossItemName(v, coordinator) + ": " + *label));
  for (const auto& [uuid, video] : coordinator.versionVideoUuids())
    if (video)
      if (const auto label = lost(video->colorTag())) items.push_back(videoLossItem(*video, uuid, coordinator, *label));
  return items;
}
}  // namespace

std::vector<CatalogObjectProxy> captureOneLabelItems(const ConversionCoordinator& coordinator) {
  return labelItems(coordinator, labelWithoutPlace);
}

std::vector<CatalogObjectProxy> lightroomLabelItems(const ConversionCoordinator& coordinator) {
  return labelItems(coordinator, labelWithoutLightroomColour);
}

VersionLossTest captureOneOffsetTest(const ConversionCoordinator& /*coordinator*/) {
  return [](const VersionDefinition& version) -> std::optional<std::string> {
    if (hasTimeZone(version)) return std::string();
    return std::nullopt;
  };
}

std::vector<CatalogObjectProxy> captureOneVideoOffsetItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  for (const auto& [uuid, video] : coordinator.masterVideoUuids())
    if (video && video->captureDateOffset()) items.push_back(videoLossItem(*video, uuid, coordinator));
  return items;
}

VersionLossTest captureOneDevelopTest(const ConversionCoordinator& coordinator) {
  const auto options = coordinator.creatorOptions();
  const auto presetRule = options ? options->presetConversionType() : PresetsConversionType::Never;
  // Only a preset the source's presets hold becomes a style (and its keyword); the presets are
  // loaded when the export starts, so each version asks when it is tested.
  auto* presets =
      presetRule == PresetsConversionType::Never ? nullptr : capability<HasPresets>(coordinator.readerPointer());
  return [&coordinator, presetRule, presets](const VersionDefinition& version) -> std::optional<std::string> {
    const auto stack = version.adjustments();
    if (!stack) return std::nullopt;
    const auto master = coordinator.master(version.masterUuid());
    auto lost = captureOneDevelopLosses(*stack, master ? master->fileFormat() : ImageType::Unknown);
    // A variant shows the name of a style applied to it; a style made but not applied leaves the
    // name to a keyword.
    if (const auto develop = stack->developAdjustment();
        develop && develop->presetName && !develop->presetName->empty()) {
      const auto& name = *develop->presetName;
      const bool styled = presets && presets->preset(name);
      if (!styled)
        lost.push_back("preset " + name);
      else if (presetRule == PresetsConversionType::ConvertAndTag)
        lost.push_back("preset " + name + ", kept as a keyword");
    }
    if (lost.empty()) return std::nullopt;
    return joinedWords(lost);
  };
}

std::vector<CatalogObjectProxy> captureOneVideoCopyNameItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  for (const auto& [uuid, video] : coordinator.versionVideoUuids()) {
    if (!video || video->isMasterVersion()) continue;
    const auto name = video->versionName();
    if (!name || name->empty()) continue;
    // The variant is named by the title the writer gives the copy: its own, else its container's.
    const auto metadata = video->metadata();
    auto title = metadata ? metadata->title() : std::nullopt;
    if (!title)
      if (const auto container = plainContainerOf(*video)) title = container->title;
    if (title && !title->empty() && *title != *name)
      items.push_back(videoLossItem(*video, uuid, coordinator, "named \"" + *title + "\""));
  }
  return items;
}

MasterLossTest captureOneTimeTest(const ConversionCoordinator& coordinator) {
  // An image's time is the latest of its versions': a master's versions are looked at together.
  return [&coordinator](const std::string& masterUuid, const std::vector<VersionDefinitionPtr>& versions) {
    std::vector<CatalogObjectProxy> items;
    if (versions.empty()) return items;
    // The image's time, as the writer gives it: the latest of its versions', else the master's own.
    std::optional<Date> image;
    for (const auto& version : versions)
      if (const auto date = version->captureDate(); date && (!image || *date > *image)) image = date;
    const auto master = coordinator.master(masterUuid);
    if (!image && master) image = master->captureDate();
    if (!image) return items;
    for (const auto& version : versions) {
      const auto date = version->captureDate();
      if (date == image) continue;
      items.push_back(versionItem(*version, coordinator, date ? "its image's time" : "no capture time of its own"));
    }
    // A master whose own time is not its version's (a date set by hand, another zone, a finer
    // clock) shows the version's.
    const auto own = master ? master->captureDate() : std::nullopt;
    if (own && *own != *image)
      items.push_back(CatalogObjectProxy::named(
          CatalogObjectProxy::Case::master, lossItemName(*master, masterUuid, &coordinator) + ": its version's time"));
    return items;
  };
}

}  // namespace tremoline::kit::loss_items
