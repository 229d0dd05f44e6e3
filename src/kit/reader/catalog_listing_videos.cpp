#include "kit/reader/catalog_listing_videos.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_definitions.h"
#include "kit/reader/catalog_listing_metadata.h"
#include "kit/reader/catalog_listing_values.h"
#include "kit/reader/keyword_capabilities.h"

namespace tremoline::kit::listing_detail {

namespace {

using Fields = std::vector<ListingField>;

// What a video or a copy of it carries beside its file: the reader's metadata, the container
// writers make of it, and its stars, favourite mark, title, caption, keywords and people.
struct Carried {
  std::shared_ptr<const PhotoMetadata> metadata;
  std::shared_ptr<MetaContainer> container;
  Fields fields;
};

// From the reader's metadata first, else from the container writers make of it.
Carried carried(const CatalogHelperPtr& reader, const std::shared_ptr<KeywordManager>& keywordTree,
                const PhotoDefinition& item) {
  std::vector<CatalogKeyword> keywords;
  auto* keywordReader = capability<HasKeywords>(reader);
  if (keywordReader)
    if (auto found = keywordReader->keywords(&item)) keywords = std::move(*found);
  std::vector<std::string> paths, people;
  for (const auto& keyword : keywords) {
    const auto path = keywordTree ? keywordTree->path(keyword) : keyword.name.value_or("-");
    paths.push_back(path);
    if (keyword.type == CatalogKeywordType::person) people.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  std::sort(people.begin(), people.end());
  Carried out;
  out.metadata = item.metadata();
  out.container = MetaUtilities::makeMetaContainer(item, false, keywordReader ? KeywordList(keywords) : KeywordList{},
                                                   std::nullopt);
  const auto first = [&](auto fromMetadata, auto fromContainer) -> ListingValue {
    if (out.metadata)
      if (auto v = fromMetadata(*out.metadata)) return value(v);
    if (out.container) return value(fromContainer(*out.container));
    return none();
  };
  out.fields = {
      {"rating",
       first([](const PhotoMetadata& m) { return m.starRating(); }, [](const MetaContainer& c) { return c.rating; }),
       {}},
      {"favorite",
       first([](const PhotoMetadata& m) { return m.favorite(); }, [](const MetaContainer& c) { return c.favorite; }),
       {}},
      {"title",
       first([](const PhotoMetadata& m) { return m.title(); }, [](const MetaContainer& c) { return c.title; }),
       {}},
      {"caption",
       first([](const PhotoMetadata& m) { return nonEmpty(m.caption()); },
             [](const MetaContainer& c) { return nonEmpty(c.description); }),
       {}},
      {"keywords", paths, {}},
      {"people", people, {}},
  };
  return out;
}

// The texts, marks, keywords and place a video carries, as for a version.
void addVideoMetadata(const CatalogHelperPtr& reader, const std::shared_ptr<KeywordManager>& keywords,
                      const VideoMasterDefinition& video, Fields& fields) {
  auto own = carried(reader, keywords, video);
  const auto* container = own.container.get();
  const EXIF* exif = container && container->exif ? &*container->exif : nullptr;
  const auto exifValue = [&](auto member) -> ListingValue { return exif ? value(member(*exif)) : none(); };
  fields.insert(fields.end(), std::make_move_iterator(own.fields.begin()), std::make_move_iterator(own.fields.end()));
  fields.insert(fields.end(), {
                                  {"captureDateOffset", offsetValue(video.captureDateOffset()), {}},
                                  {"latitude", exifValue([](const EXIF& e) { return e.gps.signedLatitude(); }), {}},
                                  {"longitude", exifValue([](const EXIF& e) { return e.gps.signedLongitude(); }), {}},
                              });
  insertFieldsAfter(fields, "caption", videoRightsFields(own.metadata.get(), container));
  insertFieldsAfter(fields, "usageTerms", videoIptcFields(container));
  addVideoPlaceAndCamera(fields, container);
}

// Where the user trimmed the clip and the frame they chose, in seconds.
Fields videoEditFields(const VideoVersionDefinition* version) {
  const auto seconds = [](const std::optional<VideoTime>& time) -> ListingValue {
    return time ? ListingValue(time->seconds()) : none();
  };
  return {{"trimStart", version ? seconds(version->trimStart()) : none(), {}},
          {"trimEnd", version ? seconds(version->trimEnd()) : none(), {}},
          {"posterFrame", version ? seconds(version->posterFrame()) : none(), {}}};
}

// A copy's own name, marks and texts; its file, times and place are its video's.
ListingRow copyRow(const CatalogHelperPtr& reader, const std::shared_ptr<KeywordManager>& keywords,
                   const VideoVersionDefinition& copy, const std::string& videoKey) {
  ListingRow row;
  row.key = copy.uuid();
  row.matchKey = videoKey + "|copy:" + copy.versionName().value_or("");
  row.fields = {
      {"uuid", copy.uuid(), {}},
      {"video", copy.masterUuid(), "videos"},
      {"name", value(copy.versionName()), {}},
      {"label", lowercase(name(copy.colorTag())), {}},
      {"flag", flagText(copy.flagStatus()), {}},
  };
  const auto edits = videoEditFields(&copy);
  row.fields.insert(row.fields.end(), edits.begin(), edits.end());
  auto own = carried(reader, keywords, copy);
  row.fields.insert(row.fields.end(), std::make_move_iterator(own.fields.begin()),
                    std::make_move_iterator(own.fields.end()));
  return row;
}

}  // namespace

std::vector<ListingRow> videoRows(const CatalogHelperPtr& reader, const std::vector<VideoMasterDefinitionPtr>& videos,
                                  const std::shared_ptr<KeywordManager>& keywords) {
  std::vector<ListingRow> rows;
  auto* videoVersions = capability<HasVideoVersions>(reader);
  for (const auto& video : videos) {
    ListingRow row;
    row.key = video->uuid();
    row.matchKey = video->videoPath().value_or(video->name().value_or(video->uuid()));
    row.fields = {
        {"uuid", video->uuid(), {}},
        {"name", value(video->name()), {}},
        originalNameField(*video),
        {"path", value(video->videoPath()), {}},
        {"resolvedBy", value(video->pathResolution()), {}},
        {"format", rawValue(video->videoFormat()), {}},
        {"size", value(video->fileSize()), {}},
        {"duration", value(video->duration()), {}},
        {"captureDate", captureDateValue(video->captureDate(), video->captureDateOffset()), {}},
    };
    // A video's colour label is its master version's, as a photo's is its version's.
    const auto version = videoVersions ? videoVersions->masterVideoVersion(*video) : nullptr;
    row.fields.push_back({"label", version ? ListingValue(lowercase(name(version->colorTag()))) : none(), {}});
    row.fields.push_back({"flag", version ? ListingValue(flagText(version->flagStatus())) : none(), {}});
    addVideoMetadata(reader, keywords, *video, row.fields);
    insertFieldsAfter(row.fields, "duration", videoOwnFields(*video));
    insertFieldsAfter(row.fields, "still", videoEditFields(version.get()));
    const auto videoKey = row.matchKey;
    rows.push_back(std::move(row));
    if (!videoVersions) continue;
    auto copies = videoVersions->videoVersions(*video).value_or(std::vector<VideoVersionDefinitionPtr>{});
    std::sort(copies.begin(), copies.end(),
              [](const auto& a, const auto& b) { return a && b ? a->uuid() < b->uuid() : a != nullptr; });
    for (const auto& copy : copies)
      if (copy && !copy->isMasterVersion() && copy->uuid() != video->uuid())
        rows.push_back(copyRow(reader, keywords, *copy, videoKey));
  }
  return rows;
}

}  // namespace tremoline::kit::listing_detail
