#pragma once

// Fields of a photo's or video's row that come from its IPTC and EXIF records beyond the texts,
// place and camera values every catalog keeps: what a writer may carry or lose, so a listing
// that left them out would let a conversion drop them unseen.

#include <optional>
#include <vector>

#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/metadata/catalog_keyword.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/photo_definition.h"
#include "kit/model/catalog_definitions.h"
#include "kit/reader/catalog_listing.h"

namespace tremoline::kit::listing_detail {

/// "creatorJobTitle", "captionWriter", "copyrightUrl", "copyrightStatus" (where the notice does not
/// tell it) and "event", null without a record.
std::vector<ListingField> iptcDetailFields(const IPTC* iptc);
/// "peopleShown": the persons the IPTC record names as shown that no person keyword of the
/// version names, null without any.
ListingField peopleShownField(const IPTC* iptc, const std::vector<CatalogKeyword>& keywords);
/// "exposureBias", "focalLength35mm", "serialNumber", "lensRange", "direction", "exposureProgram",
/// "meteringMode", "lightSource", "whiteBalanceMode", "exposureMode", "sceneCaptureType" and "userComment",
/// null without a record.
std::vector<ListingField> exifDetailFields(const EXIF* exif);
/// "dateCreated": the IPTC date created as its local wall clock ("yyyy-MM-ddTHH:mm:ss", the day alone
/// at midnight), null when it is the capture's own value (readers without one give the capture date);
/// the capture's offset is the version's, else the EXIF record's.
ListingField dateCreatedField(const IPTC* iptc, const EXIF* exif, const std::optional<MetaDate>& captureDate,
                              std::optional<int> captureDateOffset);
/// A video's "jobIdentifier", "instructions", "source", "creditLine", "copyrightUrl" and "event"
/// from the container writers make of it.
std::vector<ListingField> videoIptcFields(const MetaContainer* container);
/// A video's "headline", its place ("location", "city", "state", "country", "countryCode") and
/// "altitude", from the container writers make of it.
std::vector<ListingField> videoPlaceFields(const MetaContainer* container);
/// A video's "make" and "camera", from the container writers make of it.
std::vector<ListingField> videoCameraFields(const MetaContainer* container);
/// A video's "creator", "copyright" and "usageTerms": the reader's metadata first, else the
/// container writers make of the video.
std::vector<ListingField> videoRightsFields(const PhotoMetadata* metadata, const MetaContainer* container);
/// A video's "width", "height" and "rotation" as shown, and "still": the master of the photo
/// whose motion it is (a Live Photo's), null for a video of its own.
std::vector<ListingField> videoOwnFields(const VideoMasterDefinition& video);
/// A master's "originalName": the name its file was imported under, null where that is the file's
/// own name (most catalogs keep none apart from it).
ListingField originalNameField(const MasterDefinition& master);
/// A video's "originalName", null where it is the video's file name or its name.
ListingField originalNameField(const VideoMasterDefinition& video);
/// A black and white's "mix" (the channels it moves, or "untouched channels"), and the "strength",
/// "tone", "neutralGamma", "grain" and "color" of Photos' own, null where they are 0.
std::vector<ListingField> blackAndWhiteFields(const PhotoDevelopmentAdjustment::BWChannelMixer& mixer);
/// A keyword's export choices beside "includeOnExport": "includeParents" and "includeSynonyms".
std::vector<ListingField> keywordExportFields(const CatalogKeyword& keyword);
/// Puts the place fields after a video's "event" and the camera fields after its "longitude".
void addVideoPlaceAndCamera(std::vector<ListingField>& fields, const MetaContainer* container);
/// Inserts `added` after the field named `after` (at the end when there is none).
void insertFieldsAfter(std::vector<ListingField>& fields, const char* after, std::vector<ListingField> added);

}  // namespace tremoline::kit::listing_detail
