// The features of the capability table, by the names and in the order of the README's table.

#include "kit/conversion/destination_capabilities.h"

namespace tremoline::kit {

namespace {
using Feature = DestinationFeature;
}  // namespace

std::string displayName(DestinationFeature feature) {
  switch (feature) {
    case Feature::developSettings:
      return "Develop settings";
    case Feature::untranslatedAdjustments:
      return "Adjustments without translation";
    case Feature::catalogMetadata:
      return "Catalog metadata";
    case Feature::extraVersions:
      return "Virtual copies";
    case Feature::albums:
      return "Albums and projects";
    case Feature::albumOrder:
      return "Custom order of albums";
    case Feature::albumSets:
      return "Album sets";
    case Feature::smartAlbums:
      return "Smart albums";
    case Feature::stacks:
      return "Stacks";
    case Feature::faces:
      return "Faces and people";
    case Feature::faceScores:
      return "Face detection scores";
    case Feature::peopleWithoutPhotos:
      return "People without photos";
    case Feature::peopleShown:
      return "Persons shown (IPTC)";
    case Feature::keywords:
      return "Keywords";
    case Feature::keywordHierarchy:
      return "Keyword hierarchy";
    case Feature::keywordSynonyms:
      return "Keyword synonyms";
    case Feature::keywordSpellings:
      return "Keyword spellings";
    case Feature::uncarriedKeywords:
      return "Keywords no photo carries";
    case Feature::favourites:
      return "Favourites";
    case Feature::pickFlags:
      return "Pick and reject flags";
    case Feature::colorLabels:
      return "Colour labels";
    case Feature::starRatings:
      return "Star ratings";
    case Feature::titlesAndCaptions:
      return "Titles and captions";
    case Feature::creatorAndCopyright:
      return "Creator and copyright";
    case Feature::tabsInTexts:
      return "Tabs in texts";
    case Feature::controlCharactersInTexts:
      return "Control characters in texts";
    case Feature::positions:
      return "GPS positions";
    case Feature::timeOffsets:
      return "Time-zone offsets";
    case Feature::timeZoneNames:
      return "Time-zone names";
    case Feature::videos:
      return "Videos";
    case Feature::videoDurations:
      return "Video durations";
    case Feature::videoCopies:
      return "Virtual copies of videos";
    case Feature::videoEdits:
      return "Trims and chosen frames of videos";
    case Feature::captureTimes:
      return "Capture times";
    case Feature::altitudes:
      return "GPS altitudes";
    case Feature::flashModes:
      return "Flash modes";
    case Feature::keywordExportFlags:
      return "Keywords kept out of exports";
    case Feature::developTools:
      return "Clarity, HSL, grading and other tools";
    case Feature::projects:
      return "Projects";
    case Feature::brightness:
      return "Brightness";
    case Feature::pairedJpegs:
      return "JPEGs of RAW+JPEG pairs";
    case Feature::previews:
      return "Previews";
  }
  return {};
}

const std::vector<DestinationFeature>& allDestinationFeatures() {
  static const std::vector<DestinationFeature> features{Feature::developSettings,
                                                        Feature::untranslatedAdjustments,
                                                        Feature::catalogMetadata,
                                                        Feature::extraVersions,
                                                        Feature::albums,
                                                        Feature::albumOrder,
                                                        Feature::albumSets,
                                                        Feature::smartAlbums,
                                                        Feature::stacks,
                                                        Feature::faces,
                                                        Feature::faceScores,
                                                        Feature::peopleWithoutPhotos,
                                                        Feature::peopleShown,
                                                        Feature::keywords,
                                                        Feature::keywordHierarchy,
                                                        Feature::keywordSynonyms,
                                                        Feature::keywordSpellings,
                                                        Feature::uncarriedKeywords,
                                                        Feature::favourites,
                                                        Feature::pickFlags,
                                                        Feature::colorLabels,
                                                        Feature::starRatings,
                                                        Feature::titlesAndCaptions,
                                                        Feature::creatorAndCopyright,
                                                        Feature::tabsInTexts,
                                                        Feature::controlCharactersInTexts,
                                                        Feature::positions,
                                                        Feature::timeOffsets,
                                                        Feature::timeZoneNames,
                                                        Feature::captureTimes,
                                                        Feature::videos,
                                                        Feature::videoDurations,
                                                        Feature::videoCopies,
                                                        Feature::videoEdits,
                                                        Feature::altitudes,
                                                        Feature::flashModes,
                                                        Feature::keywordExportFlags,
                                                        Feature::developTools,
                                                        Feature::brightness,
                                                        Feature::projects,
                                                        Feature::pairedJpegs,
                                                        Feature::previews};
  return features;
}

// ---- the README's table -------------------------------------------------------------------------

std::string destinationCapabilitiesMarkdown() {
  const auto& rows = DestinationCapabilities::all();
  std::string out = "| |";
  std::string rule = "|---|";
  for (const auto& row : rows) {
    out += " " + row.name + " |";
    rule += "---|";
  }
  out += "\n" + rule + "\n";
  for (const auto feature : allDestinationFeatures()) {
    out += "| " + displayName(feature) + " |";
    for (const auto& row : rows) {
      const auto* loss = row.loss(feature);
      out += !loss ? " kept |" : loss->partly ? " partly |" : " **lost** |";
    }
    out += "\n";
  }
  out +=
      "\nWhat is lost, and why (each loss is reported for the items it concerns, in the summary, "
      "\"conversion.log.csv\" and `--json`):\n\n";
  for (const auto& row : rows) {
    if (row.losses.empty()) continue;
    out += "- **" + row.name + "**: ";
    for (size_t i = 0; i < row.losses.size(); ++i) {
      if (i > 0) out += "; ";
      out += row.losses[i].what + " (" + row.losses[i].reason + ")";
    }
    out += ".\n";
  }
  return out;
}

}  // namespace tremoline::kit
