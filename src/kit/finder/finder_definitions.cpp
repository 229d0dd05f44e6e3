/*
 * Turns the photos, movies and folders of a file tree into the master, version and folder
 * definitions the rest of the kit works with. A master starts as a file record, a path and a list
 * of sidecars; readIOProperties then loads the file, lays the sidecars over its values and stores
 * the result in fsMetadata, which most getters read. A version copies its master's values and
 * shares its metadata pointer when constructed, so the master has to be read first. Shared
 * metadata is treated as immutable: code that changes a rating or lays a sidecar over copies the
 * record and swaps the pointer. For photos the master also keeps fileMetadata, the values without
 * sidecars, as a base for versions that bring their own record.
 */
#include "kit/finder/finder_definitions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/util/imaging_format.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/image_property_dictionary.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/metadata_types.h"
#include "kit/metadata/movie_dates.h"
#include "kit/metadata/xmp_metadata.h"
#include "kit/reader/skipped_capture_times.h"
#include "kit/sidecars/sidecar_adjustment_stacks.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

std::string lastComponent(const std::string& path) { return fs::path(path).filename().string(); }

// The name of the folder holding the file: "/photos/2024/a.jpg" gives "2024". For "/a.jpg" the
// parent is the root, which has no file name part, so the result is empty and the callers turn
// that into an absent project.
std::string parentName(const std::string& path) { return fs::path(path).parent_path().filename().string(); }

// A version can carry the same uuid as its master, so the prefix is what keeps their digests
// apart: "FSMasterDigest" and "FSVersionDigest" before one uuid hash to different values. Changing
// a prefix changes each digest made with it.
std::string md5(const std::string& prefix, const std::string& uuid) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, prefix + uuid);
}

// The IPTC date created ("19870504") with its time ("091500+0200") where the file has one, in the
// form of an XMP date; older tools wrote a scan's date there alone.
std::optional<std::string> iptcDateCreatedText(MetaContainer& container) {
  const auto properties = container._imageProperties();
  if (!properties) return std::nullopt;
  const PropertyDictionary* iptc = findDictionary(&properties->rawValue, imageio::kCGImagePropertyIPTCDictionary);
  const auto date = findText(iptc, imageio::kCGImagePropertyIPTCDateCreated);
  // Just the length is checked, which keeps the substr calls below in range; whether the eight
  // characters form a real date is left to recordedDateFromText in the caller.
  if (!date || date->size() != 8) return std::nullopt;
  std::string text = date->substr(0, 4) + "-" + date->substr(4, 2) + "-" + date->substr(6, 2);
  const auto time = findText(iptc, imageio::kCGImagePropertyIPTCTimeCreated);
  // Six characters are a bare time and eleven a time with its zone: "091500+0200" becomes
  // "T09:15:00+02:00". With another length the time is dropped and the date stands alone.
  if (time && (time->size() == 6 || time->size() == 11)) {
    text += "T" + time->substr(0, 2) + ":" + time->substr(2, 2) + ":" + time->substr(4, 2);
    if (time->size() == 11) text += time->substr(6, 3) + ":" + time->substr(9, 2);
  }
  return text;
}

}  // namespace

// ---- masters ----

FinderMasterDefinition::FinderMasterDefinition(const FinderFile& file, std::string path, ImageType fileFormat,
                                               std::vector<std::string> sideCars)
    : uuid_(file.uuid),
      nodeUuid_(file.nodeUuid),
      path_(std::move(path)),
      lastEditedDate_(file.contentModificationDate),
      fileFormat_(fileFormat),
      lastMetadataSyncDate_(file.attributeModificationDate),
      changeTag_(static_cast<std::int64_t>(sideCars.size())),
      sideCars_(std::move(sideCars)) {
  // The raw extensions are looked up by exact text, so the extension is lowered first and "NEF"
  // and "nef" are treated alike. The unsigned char parameter matters: tolower is undefined for
  // negative char values.
  std::string extension = pathExtension(path_);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  isTrulyRaw_ = rawFileExtensions().count(extension) > 0;
}

// Builds the metadata in layers: the file's own values, then dates from its XMP or IPTC record,
// then the sidecars, then the decoded size if none is known. The argument is ignored. Calling it
// again starts from the file, and fileMetadata and fsMetadata are replaced only near the end, so
// versions made earlier keep the records they hold.
void FinderMasterDefinition::readIOProperties(bool) {
  // Held by shared pointer because both metadata records keep the container after this method
  // returns.
  auto loaded = std::make_shared<MetaContainer>(path_);
  MetaContainer& container = *loaded;
  container._load();
  auto metadata = std::make_shared<FinderFileMetadata>(container);
  if (!metadata->orientation) metadata->orientation = container.orientation();
  // A label that gave no colour is looked at again only to name it in the report.
  unknownLabelText_.reset();
  if (container.colorTag == PhotoColorTag::clear) {
    if (auto labels = ExivLib::embeddedXMPLabels(path_); !labels.empty() && !sideCarLabelIsKnown(labels.front()))
      unknownLabelText_ = std::move(labels.front());
  }
  // darktable may give several; the photo holds the first.
  labelsBeyondOne_.clear();
  // With two or more labels the whole list is kept, the first included; a single label leaves the
  // list empty.
  if (const auto& labels = container.embeddedXMPLabels(); labels.size() > 1)
    labelsBeyondOne_.assign(labels.begin(), labels.end());
  // A catalog keeps one language of each text: the file is looked at again only when it gave one.
  otherLanguageTexts_.clear();
  if (container.title || container.description || container.rights || container.usageTerms)
    otherLanguageTexts_ = ExivLib::embeddedXMPOtherLanguageTexts(path_);
  // The offset the file records beside its original date (OffsetTimeOriginal), which the container
  // leaves out.
  if (metadata->exif && metadata->exif->captureDate() && !metadata->exif->utcOffset)
    metadata->exif->utcOffset = ExivLib().readCaptureTimeOffsetFrom(path_);
  // A file without an EXIF date may still record one in its own XMP: the original date, or, as
  // Bridge and Photo Mechanic record a scan's, the date created alone (else in its IPTC record).
  // That is the photo's date, as it is from a sidecar.
  // A text naming a year or a month alone ("1987", "1987-06", as XMP allows) dates nothing: the next
  // one is tried, and the first such text is kept for the report.
  unreadDateText_.reset();
  if (!metadata->exif || !metadata->exif->captureDate()) {
    // The original date is named first and the date created second. A text that is found but
    // cannot be read as a date leads to the second lookup below.
    auto text = ExivLib::firstEmbeddedXMPValue(path_, {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated"});
    auto recorded = text ? recordedDateFromText(*text) : std::nullopt;
    if (text && !recorded) {
      if (!text->empty()) unreadDateText_ = *text;
      // The date created is asked for by itself, since the first lookup may have stopped at the
      // original date. If both lookups gave the same text it has already failed, and it is not
      // parsed again. With an original date of "1987" and a date created of "1987-06-05", the
      // second one dates the photo.
      if (const auto created = ExivLib::firstEmbeddedXMPValue(path_, {"Xmp.photoshop.DateCreated"});
          created && created != text) {
        recorded = recordedDateFromText(*created);
        if (!recorded && !unreadDateText_ && !created->empty()) unreadDateText_ = *created;
      }
    }
    if (!recorded) {
      if (const auto iptc = iptcDateCreatedText(container)) {
        recorded = recordedDateFromText(*iptc);
        // No test for an empty text is needed here: a text from iptcDateCreatedText has at least
        // the ten characters of "1987-05-04".
        if (!recorded && !unreadDateText_) unreadDateText_ = *iptc;
      }
    }
    if (recorded) {
      // A file without EXIF gets a blank record here, so that the date has a place to live.
      if (!metadata->exif) metadata->exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
      metadata->exif->setCaptureDate(recorded->date);
      metadata->exif->utcOffset = recorded->utcOffset;
    }
  }
  // This copy has to be taken before the sidecar loop. Versions with their own record are merged
  // over it, and a later copy would carry one sidecar's values into versions that came from
  // another.
  auto fileOnly = std::make_shared<FinderFileMetadata>(*metadata);
  // Sidecars in the order found; XMP last so it wins over the application-specific files.
  std::vector<std::string> ordered = sideCars_;
  // The comparison is between two booleans, and false sorts before true, so XMP files move to the
  // end while the stable sort keeps the others as found: XMP, ON1, DxO is applied as ON1, DxO,
  // XMP. A copy is sorted, so sideCars_ keeps its order.
  std::stable_sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
    return (sideCarTypeFromExtension(pathExtension(a)) == SideCarType::xmp) <
           (sideCarTypeFromExtension(pathExtension(b)) == SideCarType::xmp);
  });
  for (const auto& sidecar : ordered) {
    const auto type = sideCarTypeFromExtension(pathExtension(sidecar));
    if (type == SideCarType::xmp) {
      if (auto values = readXMPSideCar(sidecar)) metadata->apply(*values);
    } else if (type == SideCarType::on1) {
      if (auto values = readON1SideCar(sidecar, path_)) metadata->apply(*values);
    } else if (type == SideCarType::dxo) {
      // A DxO sidecar may hold several versions; the master shows the values of the first. The
      // full sidecar list is passed along, not just this path.
      if (auto versions = readDxOSideCar(sidecar, path_, sideCars_); versions && !versions->empty())
        metadata->apply(versions->front());
    }
  }
  // The size is taken from the decoded image properties when the metadata has no height or a
  // height of zero. Both sides must be known, so a lone width is not stored.
  if (!metadata->exif || !metadata->exif->image.pixelHeight || *metadata->exif->image.pixelHeight == 0) {
    if (auto properties = container._imageProperties()) {
      auto width = properties->pixelWidth();
      auto height = properties->pixelHeight();
      if (width && height) {
        if (!metadata->exif) metadata->exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
        metadata->exif->image.pixelWidth = static_cast<std::int64_t>(*width);
        metadata->exif->image.pixelHeight = static_cast<std::int64_t>(*height);
      }
    }
  }
  metadata->fileContainer = loaded;
  fileOnly->fileContainer = loaded;
  // The decoded size belongs to the file too.
  if (metadata->exif && metadata->exif->image.pixelHeight) {
    // fileOnly was copied before the fallback above ran, so a size found there has to be carried
    // over by hand. Without it, versions built on the file's own values would have no dimensions.
    if (!fileOnly->exif) fileOnly->exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
    fileOnly->exif->image.pixelWidth = metadata->exif->image.pixelWidth;
    fileOnly->exif->image.pixelHeight = metadata->exif->image.pixelHeight;
  }
  fileMetadata = fileOnly;
  fsMetadata = metadata;
  // When the file can no longer be examined, size and edit date both become absent, including the
  // date the constructor took from the file record.
  if (auto identity = fileIdentity(path_)) {
    fileSize_ = identity->size;
    lastEditedDate_ = identity->contentModificationDate;
  } else {
    fileSize_.reset();
    lastEditedDate_.reset();
  }
}

// A set, so two XMP sidecars count once; a sidecar whose extension gives no known type is left
// out.
std::set<SideCarType> FinderMasterDefinition::sideCarTypes() const {
  std::set<SideCarType> types;
  for (const auto& sidecar : sideCars_) {
    if (auto type = sideCarTypeFromExtension(pathExtension(sidecar))) types.insert(*type);
  }
  return types;
}

std::string FinderMasterDefinition::description() const { return "FinderMasterDefinition " + lastComponent(path_); }
std::string FinderMasterDefinition::digest() const { return md5("FSMasterDigest", uuid_); }
std::optional<std::string> FinderMasterDefinition::fileName() const { return lastComponent(path_); }
std::optional<std::string> FinderMasterDefinition::projectName() const {
  std::string name = parentName(path_);
  if (name.empty()) return std::nullopt;
  return name;
}

// Two folders of one name are two projects: the folder's path tells them apart.
std::optional<std::string> FinderMasterDefinition::projectKey() const {
  // The key exists exactly when the project has a name, so a file directly below the root has
  // neither.
  if (!projectName()) return std::nullopt;
  return fs::path(path_).parent_path().string();
}

// Reads the layered metadata, so a date set by a sidecar is given in place of the file's own.
std::optional<Date> FinderMasterDefinition::captureDate() const {
  if (!fsMetadata || !fsMetadata->exif) return std::nullopt;
  return fsMetadata->exif->captureDate();
}
std::optional<int> FinderMasterDefinition::captureDateOffset() const {
  // An offset means nothing without the date it belongs to, so it is withheld when there is no
  // capture date.
  if (!fsMetadata || !fsMetadata->exif || !fsMetadata->exif->captureDate()) return std::nullopt;
  return fsMetadata->exif->utcOffset;
}
std::optional<std::string> FinderMasterDefinition::copyright() const {
  return fsMetadata ? fsMetadata->copyright() : std::nullopt;
}
std::optional<std::string> FinderMasterDefinition::caption() const {
  return fsMetadata ? fsMetadata->caption() : std::nullopt;
}
// Only a JPEG, told by its extension in any letter case, can serve as its own preview; other
// formats give an absent path.
std::optional<std::string> FinderMasterDefinition::previewPath() const {
  std::string extension = pathExtension(path_);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (extension == "jpg" || extension == "jpeg" || extension == "jpeg2000") return path_;
  return std::nullopt;
}
// The stored width, before the orientation is applied; pixelWidth gives the width as displayed.
std::optional<CGFloat> FinderMasterDefinition::fileWidth() const {
  if (!fsMetadata || !fsMetadata->exif || !fsMetadata->exif->image.pixelWidth) return std::nullopt;
  return static_cast<CGFloat>(*fsMetadata->exif->image.pixelWidth);
}
std::optional<CGFloat> FinderMasterDefinition::fileHeight() const {
  if (!fsMetadata || !fsMetadata->exif || !fsMetadata->exif->image.pixelHeight) return std::nullopt;
  return static_cast<CGFloat>(*fsMetadata->exif->image.pixelHeight);
}
// The result is present in both branches, with TopLeft standing for an unknown orientation.
// pixelWidth and pixelHeight dereference it without a check, so an absent value must not be
// returned from here.
std::optional<EXIF::EXIFOrientation> FinderMasterDefinition::orientation() const {
  if (!fsMetadata || !fsMetadata->orientation) return EXIF::EXIFOrientation::TopLeft;
  return fsMetadata->orientation;
}
std::optional<CGFloat> FinderMasterDefinition::pixelWidth() const {
  // A quarter turn swaps the sides: a file of 6000 by 4000 that is turned is shown 4000 wide and
  // 6000 high.
  return isRotated(*orientation()) ? fileHeight() : fileWidth();
}
std::optional<CGFloat> FinderMasterDefinition::pixelHeight() const {
  return isRotated(*orientation()) ? fileWidth() : fileHeight();
}
std::optional<CGFloat> FinderMasterDefinition::aspectRatio() const {
  return kit::aspectRatio(pixelWidth(), pixelHeight());
}
// Absent means that no colour space is recorded. A recorded space other than sRGB still gives a
// present value, so callers can tell the two cases apart.
std::optional<std::string> FinderMasterDefinition::colorSpaceName() const {
  if (!fsMetadata || !fsMetadata->exif || !fsMetadata->exif->photo.colorSpace) return std::nullopt;
  return *fsMetadata->exif->photo.colorSpace == EXIF::EXIFColorSpace::sRGB ? std::string("sRGB IEC61966-2.1")
                                                                           : std::string();
}

// ---- versions ----

FinderVersionDefinition::FinderVersionDefinition(const FinderMasterDefinition& master)
    : uuid_(master.uuid()),
      masterUuid_(master.uuid()),
      path_(*master.masterPath()),
      fsMetadata_(master.fsMetadata),
      captureDate_(master.captureDate()),
      captureDateOffset_(master.captureDateOffset()),
      fileWidth_(master.fileWidth()),
      fileHeight_(master.fileHeight()),
      pixelWidth_(master.pixelWidth()),
      pixelHeight_(master.pixelHeight()),
      orientation_(master.orientation()),
      hasRawMaster_(master.isTrulyRaw()),
      lastEditedDate_(master.lastEditedDate()),
      lastMetadataSyncDate_(master.lastMetadataSyncDate()),
      changeTag_(master.changeTag().value_or(0)) {
  // A raw file cannot be shown directly, so only other files stand as their own full-size preview.
  // assignPreviews and the sidecar constructor may change this later.
  if (!master.isTrulyRaw()) fullSizePreviewPath_ = path_;
  if (const auto& text = master.unreadDateText())
    unreadDate_.emplace(*text, std::filesystem::path(path_).filename().string());
  // Runs last because it reads fsMetadata_ and may replace it with a corrected copy.
  takeRejectFromRating();
}

// Lays a sidecar over a version that already exists. The current metadata may be shared with the
// master and its other versions, so a copy is changed and swapped in. An unread date noted earlier
// is kept, and the rating is judged anew because the sidecar may have changed it.
void FinderVersionDefinition::layOverMetadataSideCar(const SideCarValues& xmp, const std::string& path) {
  if (xmp.unreadDateText && !unreadDate_)
    unreadDate_.emplace(*xmp.unreadDateText, std::filesystem::path(path).filename().string());
  auto metadata =
      fsMetadata_ ? std::make_shared<FinderFileMetadata>(*fsMetadata_) : std::make_shared<FinderFileMetadata>();
  metadata->apply(xmp);
  fsMetadata_ = std::move(metadata);
  takeRejectFromRating();
}

// Brings a rating outside 0 to 5 into what destinations can hold. A rating of 7 becomes 5 stars
// and is noted in ratingBeyondScale_; -1 leaves no stars and rejects the photo; -3 leaves no stars
// and is noted too. It may run more than once on a version, so the notes of the previous run are
// renewed first.
void FinderVersionDefinition::takeRejectFromRating() {
  ratingBeyondScale_.reset();
  ratingFraction_ = fsMetadata_ ? fsMetadata_->ratingFraction_ : std::nullopt;
  if (!fsMetadata_ || !fsMetadata_->starRating()) return;
  const int rating = *fsMetadata_->starRating();
  // A normal rating needs no change, so the version goes on sharing its metadata without a copy.
  if (rating >= 0 && rating <= 5) return;
  auto metadata = std::make_shared<FinderFileMetadata>(*fsMetadata_);
  // The rating as found is kept here, since rating_ is lowered or cleared below.
  metadata->heldRating = rating;
  if (rating == -1) {
    metadata->rating_.reset();
    // A flag that is already set wins over the rating: a picked photo rated -1 loses its stars but
    // stays picked.
    if (flag_ == PhotoStatusFlag::none) flag_ = PhotoStatusFlag::rejected;
  } else {
    // Destinations hold 0 to 5 stars: the nearest of them stands, and the reader names the rating.
    ratingBeyondScale_ = rating;
    if (rating > 5)
      metadata->rating_ = 5;
    else
      metadata->rating_.reset();
  }
  fsMetadata_ = std::move(metadata);
}

FinderVersionDefinition::FinderVersionDefinition(const FinderMasterDefinition& master, const SideCarValues& sidecar,
                                                 SideCarType type, std::string sideCarPath)
    : FinderVersionDefinition(master) {
  // Several versions may come from one master, and a uuid from the sidecar keeps them apart.
  // Without one, the version keeps the master's uuid set by the delegated constructor.
  if (sidecar.versionUuid && !sidecar.versionUuid->empty()) uuid_ = *sidecar.versionUuid;
  sideCarPath_ = std::move(sideCarPath);
  sideCarType_ = type;
  // This replaces an unread date taken over from the master: the version names the text of its own
  // sidecar and that sidecar's file.
  if (sidecar.unreadDateText)
    unreadDate_.emplace(*sidecar.unreadDateText, std::filesystem::path(*sideCarPath_).filename().string());
  // An XMP sidecar describes the photo as a whole and so makes the master version; the other kinds
  // have to say so themselves.
  isMasterVersion_ = type == SideCarType::xmp || sidecar.isMasterVersion;
  // The sidecar's rating and flag stand for the file's.
  flag_ = sidecar.flag.value_or(PhotoStatusFlag::none);
  // The delegated constructor may have rejected the version for the file's rating of -1. The
  // assignment above clears that, and takeRejectFromRating sets it again further down if the
  // rating is still -1 with the sidecar applied. The adjustments are then placed using the file's
  // unturned size, and stay as parsed when that size is unknown.
  adjustments_ = sidecar.adjustments;
  if (const auto xmp = std::dynamic_pointer_cast<const XmpImageAdjustmentStack>(adjustments_);
      xmp && fileWidth_ && fileHeight_)
    adjustments_ = xmp->placedOnFile(*fileWidth_, *fileHeight_);
  else if (const auto dxo = std::dynamic_pointer_cast<const DxoImageAdjustmentStack>(adjustments_);
           dxo && fileWidth_ && fileHeight_)
    adjustments_ = dxo->placedOnFile(*fileWidth_, *fileHeight_);
  // There are two ways to the version's metadata. A sidecar with a full version record is merged
  // over the file's own values, because the master's layered metadata may already hold another
  // version's. A sidecar with plain values is applied on top of that layered metadata.
  std::shared_ptr<FinderFileMetadata> metadata;
  if (sidecar.version.sideCarDef) {
    // The file's own values with this version's record merged over them.
    auto parsed = std::make_shared<FinderFileMetadata>(sidecar.version);
    parsedSideCarMetaData_ = parsed;
    const auto& file = master.fileMetadata ? master.fileMetadata
                                           : std::static_pointer_cast<const FinderFileMetadata>(master.fsMetadata);
    if (file) {
      metadata = std::make_shared<FinderFileMetadata>(*file);
      metadata->merge(*parsed);
    } else {
      // No metadata was read for the file, so the version's record stands alone.
      metadata = std::make_shared<FinderFileMetadata>(*parsed);
    }
  } else {
    metadata = master.fsMetadata ? std::make_shared<FinderFileMetadata>(*master.fsMetadata)
                                 : std::make_shared<FinderFileMetadata>();
    metadata->apply(sidecar);
  }
  // The sidecar's orientation turns the version, as the application that wrote it shows it: its
  // displayed size is the file's, turned.
  if (parsedSideCarMetaData_ && parsedSideCarMetaData_->exif && parsedSideCarMetaData_->exif->image.orientation) {
    orientation_ = parsedSideCarMetaData_->exif->image.orientation;
    // The calculation starts from the file's stored sides, not from pixelWidth_ and pixelHeight_,
    // which already carry the master's orientation; turning those again could turn the photo
    // twice.
    const bool turned = isRotated(*orientation_);
    pixelWidth_ = turned ? fileHeight_ : fileWidth_;
    pixelHeight_ = turned ? fileWidth_ : fileHeight_;
  }
  // A cropped version is shown at its crop's size, turned as the version is: the kept fractions of
  // the unturned file, or the whole pixels a straightened crop was placed on.
  if (const auto crop = adjustments_ ? adjustments_->cropAdjustment() : std::optional<CropAdjustment>{};
      crop && crop->isEnabled && !crop->isSyntheticFromRotation && crop->newSize.width > 0 &&
      crop->newSize.height > 0 && fileWidth_ && fileHeight_ && *fileWidth_ > 0 && *fileHeight_ > 0) {
    // An original size of 1 by 1 marks a crop given in fractions. Keeping 0.5 by 0.8 of a 6000 by
    // 4000 file gives 3000 by 3200, and a quarter-turned version then shows 3200 by 3000.
    // Otherwise the new size is already in pixels and is used unrounded.
    const bool fractions = crop->originalSize.width == 1 && crop->originalSize.height == 1;
    const CGFloat width = fractions ? std::round(crop->newSize.width * *fileWidth_) : crop->newSize.width;
    const CGFloat height = fractions ? std::round(crop->newSize.height * *fileHeight_) : crop->newSize.height;
    const bool turned = orientation_ && isRotated(*orientation_);
    croppedWidth_ = turned ? height : width;
    croppedHeight_ = turned ? width : height;
  }
  const auto& own =
      master.fileMetadata ? master.fileMetadata : std::static_pointer_cast<const FinderFileMetadata>(master.fsMetadata);
  // This asks about the file's own date, without sidecars. When there is one, a sidecar date that
  // is merely a date created does not replace it; another sidecar date does.
  const bool fileIsDated = own && own->exif && own->exif->captureDate();
  if (sidecar.captureDate && !(sidecar.captureDateIsDateCreated && fileIsDated)) {
    if (!metadata->exif) metadata->exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
    metadata->exif->setCaptureDate(*sidecar.captureDate);
    captureDate_ = sidecar.captureDate;
    // The offset copied from the master belongs to the date being replaced, so it is dropped
    // before a new one is looked for.
    captureDateOffset_.reset();
    // A date with an offset keeps its own wall clock and the offset beside it, as a catalog
    // records it, rather than the UTC instant.
    if (const auto recorded = sidecar.captureDateText ? recordedDateFromText(*sidecar.captureDateText) : std::nullopt;
        recorded && recorded->utcOffset) {
      // The sidecar's date is the original date too, which the packets of the writers take.
      if (metadata->exif->_originalDate == sidecar.captureDate) metadata->exif->_originalDate = recorded->date;
      // For "2024-03-05T14:07:09+02:00" the version shows 14:07:09 with its offset beside it, not
      // the instant 12:07:09 UTC. The member fields are set along with the metadata so that both
      // tell the same time.
      metadata->exif->setCaptureDate(recorded->date);
      metadata->exif->utcOffset = recorded->utcOffset;
      captureDate_ = recorded->date;
      captureDateOffset_ = recorded->utcOffset;
    } else {
      // exiftool copies the original date without the offset the file's EXIF keeps beside it: the
      // file's own wall clock, to the second, is still at that offset; another time is not.
      const auto second = [](Date date) { return std::chrono::floor<std::chrono::seconds>(date); };
      const auto shown = recorded ? recorded->date : *sidecar.captureDate;
      // With the file at 14:07:09.48 and the sidecar at 14:07:09 this is true, and the file's
      // offset and fraction are taken back. With the sidecar at 14:08:00 the user has changed the
      // time and neither applies.
      const bool sameSecond = fileIsDated && second(shown) == second(*own->exif->captureDate());
      if (sameSecond && own->exif->utcOffset) captureDateOffset_ = own->exif->utcOffset;
      // Written even when absent: the copied metadata may still hold the file's offset, which
      // would be wrong beside a different time.
      metadata->exif->utcOffset = captureDateOffset_;
      // Nor its fraction of a second, which orders a burst's shots of one second.
      if (sameSecond && shown == second(shown) && *own->exif->captureDate() != shown) {
        // Reached only if the sidecar's time is a whole second and the file's is not, so a
        // fraction the sidecar gives itself is kept. An original date that differs from the
        // sidecar's capture date is left alone.
        if (metadata->exif->_originalDate == sidecar.captureDate)
          metadata->exif->_originalDate = own->exif->captureDate();
        metadata->exif->setCaptureDate(own->exif->captureDate());
        captureDate_ = own->exif->captureDate();
      }
    }
  }
  fsMetadata_ = metadata;
  // The delegated constructor judged the master's rating; this second run judges the one that
  // holds after the sidecar was merged or applied.
  takeRejectFromRating();
  if (sidecar.lastEditDate) lastEditedDate_ = sidecar.lastEditDate;
  // An edited version does not look like its master file.
  if (adjustments_) fullSizePreviewPath_.reset();
}

// Looks for an orientation in the version's own sidecar record, then in the EXIF values, then in
// the general metadata field. Absent means that none of them has one, which is not the same as a
// rotation of zero degrees.
std::optional<int> FinderVersionDefinition::rotation() const {
  // A sidecar's orientation turns the version even where the file's own metadata has none.
  if (parsedSideCarMetaData_ && parsedSideCarMetaData_->exif && parsedSideCarMetaData_->exif->image.orientation)
    return rotationDegrees(*parsedSideCarMetaData_->exif->image.orientation);
  if (!fsMetadata_) return std::nullopt;
  auto orientation = fsMetadata_->exif ? fsMetadata_->exif->image.orientation : std::nullopt;
  if (!orientation) orientation = fsMetadata_->orientation;
  if (!orientation) return std::nullopt;
  return rotationDegrees(*orientation);
}

// Files each preview path under its quality and takes the displayed preview size from the first
// preview that knows its size, best quality first. If two previews share a quality, the later
// one's path stays. sideCarOrientation matters only for cache entries, whose sides may need
// swapping.
void FinderVersionDefinition::assignPreviews(const std::vector<VersionPreview>& previews,
                                             std::optional<int> sideCarOrientation) {
  // Pointers into the caller's list, used only during this call; they avoid copying the previews
  // to sort them.
  std::vector<const VersionPreview*> sorted;
  for (const auto& preview : previews) sorted.push_back(&preview);
  std::stable_sort(sorted.begin(), sorted.end(), [](const VersionPreview* a, const VersionPreview* b) {
    return static_cast<int>(a->quality()) > static_cast<int>(b->quality());
  });
  // A size set earlier is kept; the previews then add only their paths.
  bool sized = previewWidth_ && previewHeight_;
  for (const VersionPreview* preview : sorted) {
    switch (preview->quality()) {
      case PreviewQuality::miniSize:
        miniThumbnailPath_ = preview->path();
        break;
      case PreviewQuality::smallSize:
        thumbnailPath_ = preview->path();
        break;
      case PreviewQuality::largeSize:
        previewPath_ = preview->path();
        break;
      case PreviewQuality::fullSize:
        fullSizePreviewPath_ = preview->path();
        break;
      // These have no path slot of their own, but can still supply the size below.
      case PreviewQuality::embedded:
      case PreviewQuality::unknown:
        break;
    }
    if (sized) continue;
    auto size = preview->size();
    if (!size) continue;
    CGFloat width = size->width, height = size->height;
    // PhotoLab's cache entries are stored unturned: a quarter-turned photo swaps their sides.
    std::string lowered = preview->path().value_or("");
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    // Recognised by the last seven characters of the path, in any letter case. The length test has
    // to come first, since subtracting 7 from a shorter length would wrap round and make compare
    // throw.
    const bool cacheEntry = lowered.size() >= 7 && lowered.compare(lowered.size() - 7, 7, "opentry") == 0;
    // EXIF orientations 5 to 8 are the ones that swap the sides: a cache entry of 1024 by 683 with
    // orientation 6 is recorded as 683 by 1024.
    if (cacheEntry && sideCarOrientation && *sideCarOrientation >= 5 && *sideCarOrientation <= 8) {
      std::swap(width, height);
    }
    previewWidth_ = width;
    previewHeight_ = height;
    sized = true;
  }
  // The file itself is the last resort, used when no large or full-size preview was found.
  // Adjustments rule it out, since the file would not show them. Raw files, which the constructor
  // left without a preview path, get one here as well.
  if (!fullSizePreviewPath_ && !previewPath_ && !adjustments_) fullSizePreviewPath_ = path_;
  TREMOLINE_KIT_LOG(platform::LogLevel::debug, [&] {
    // A number always with its fraction: 4000 reads 4000.0.
    const auto decimal = [](double value) {
      std::string text = core::formatShortest(value);
      // A text with an exponent, or with the letter n as in "nan" or "inf", is left as it is,
      // since ".0" after it would make no sense.
      if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
      return text;
    };
    const auto height = pixelHeight();
    return "[VersionPreview] Create version with previews - FullSize=" +
           fullSizePreviewPath_.value_or(">>No fullsize path!<<") +
           " & StandardSize=" + previewPath_.value_or(">>No preview path!<<") +
           " pixelWidth:" + decimal(pixelWidth().value_or(0)) +
           " pixelHeight:" + (height ? "Optional(" + decimal(*height) + ")" : std::string("nil"));
  }());
}

std::string FinderVersionDefinition::digest() const { return md5("FSVersionDigest", uuid_); }
// Metadata without a colour and missing metadata both read as clear.
PhotoColorTag FinderVersionDefinition::colorTag() const {
  return fsMetadata_ && fsMetadata_->colorTag ? *fsMetadata_->colorTag : PhotoColorTag::clear;
}
std::optional<std::string> FinderVersionDefinition::caption() const {
  return fsMetadata_ ? fsMetadata_->caption() : std::nullopt;
}
std::optional<std::string> FinderVersionDefinition::copyright() const {
  return fsMetadata_ ? fsMetadata_->copyright() : std::nullopt;
}
// Named after the photo file, even when the version came from a sidecar with another name.
std::optional<std::string> FinderVersionDefinition::versionName() const { return lastComponent(path_); }

// ---- videos ----

FinderVideoMasterDefinition::FinderVideoMasterDefinition(const FinderFile& file, std::string path,
                                                         VideoType videoFormat, std::vector<std::string> sideCars)
    : uuid_(file.uuid),
      nodeUuid_(file.nodeUuid),
      path_(std::move(path)),
      videoFormat_(videoFormat),
      lastEditedDate_(file.contentModificationDate),
      sideCars_(std::move(sideCars)) {}

// Reads the movie, the XMP inside it and its XMP sidecars. The capture date follows its own order:
// a sidecar's comes first, then the movie's own, then the one in its embedded XMP. Everything is
// built in a local record that is published in fsMetadata once the rating has been settled.
void FinderVideoMasterDefinition::readIOProperties() {
  MetaContainer container(path_);
  container._load();
  auto metadata = std::make_shared<FinderFileMetadata>(container);
  unreadDate_.reset();
  // A sidecar's time is the one the user set: the file's own time dates the clip only without one.
  std::optional<MetaDate> fileDate;
  std::optional<int> fileOffset;
  // The movie's own date is set aside and cleared, so that a date present after the sidecars were
  // applied is known to come from them. Left in place, it could not be told from a sidecar's.
  if (metadata->exif) {
    fileDate = metadata->exif->captureDate();
    fileOffset = metadata->exif->utcOffset;
    metadata->exif->setCaptureDate(std::nullopt);
    metadata->exif->utcOffset.reset();
  }
  // The texts the clip's time may come from, to name one this machine's zone skips.
  std::vector<std::string> dateTexts;
  // What Lightroom and exiftool write into the movie itself; a sidecar's values go over it, and
  // the file's own time comes before the XMP's.
  if (auto values = readMovieXMP(path_)) {
    // Collected before the date may be dropped below, so the text stays available to the search
    // for a skipped clock time.
    if (values->captureDateText) dateTexts.push_back(*values->captureDateText);
    // The movie's own time outranks its embedded XMP, so the XMP's date fields are emptied before
    // the rest of its values are applied.
    if (fileDate) {
      values->captureDate.reset();
      values->captureDateText.reset();
      values->unreadDateText.reset();
    }
    metadata->apply(*values);
    metadata->applyIptc(*values);
    if (values->unreadDateText) unreadDate_.emplace(*values->unreadDateText, lastComponent(path_));
  }
  for (const auto& sidecar : sideCars_) {
    // Only XMP sidecars are read for movies. Each is applied over the ones before it, in the order
    // of the list.
    if (sideCarTypeFromExtension(pathExtension(sidecar)) == SideCarType::xmp) {
      if (auto values = readXMPSideCar(sidecar)) {
        if (values->captureDateText) dateTexts.push_back(*values->captureDateText);
        metadata->apply(*values);
        metadata->applyIptc(*values);
        // The first unreadable text is the one reported, and one found inside the movie comes
        // before any sidecar's.
        if (values->unreadDateText && !unreadDate_)
          unreadDate_.emplace(*values->unreadDateText, lastComponent(sidecar));
      }
    }
  }
  // No sidecar gave a date, so the one set aside returns together with its offset.
  if (metadata->exif && !metadata->exif->captureDate() && fileDate) {
    metadata->exif->setCaptureDate(fileDate);
    metadata->exif->utcOffset = fileOffset;
  }
  // Once the clip has a date from any source, a text that could not be read is no longer worth
  // reporting.
  if (metadata->exif && metadata->exif->captureDate()) unreadDate_.reset();
  skippedCaptureTime_.reset();
  if (const auto shown = metadata->exif ? metadata->exif->captureDate() : std::nullopt;
      shown && mayStandForSkippedWallClock(*shown)) {
    // The movie's own wall clock is read again only for a time where such dates arrive, which is rare.
    if (shown == fileDate)
      if (auto text = movieCreationDateText(path_)) dateTexts.push_back(std::move(*text));
    // By now the list holds the texts from the embedded XMP and the sidecars and, when the date
    // shown is the movie's own, its creation text too, so whichever source gave the shown time can
    // be matched.
    skippedCaptureTime_ = skippedTextShownAs(*shown, dateTexts);
  }
  unsetClockTime_.reset();
  // Reported only for a clip with neither a date nor an unreadable date text, where it is the one
  // explanation left.
  if (!unreadDate_ && !(metadata->exif && metadata->exif->captureDate())) unsetClockTime_ = container.unsetClockTime;
  // Bridge rejects a clip with the rating -1, which its version's flag carries; a rating beyond the
  // 0 to 5 stars destinations hold is held as the nearest of them, and the reader names it.
  rejectedByRating_ = false;
  ratingBeyondScale_.reset();
  ratingFraction_ = metadata->ratingFraction_;
  // The same rule as for photos: -1 rejects the clip, 7 becomes 5 stars and is noted, -2 leaves no
  // stars and is noted. The record is still local to this method, so it is changed in place
  // without a copy.
  if (const auto rating = metadata->starRating(); rating && (*rating < 0 || *rating > 5)) {
    metadata->heldRating = *rating;
    if (*rating == -1)
      rejectedByRating_ = true;
    else
      ratingBeyondScale_ = *rating;
    if (*rating > 5)
      metadata->rating_ = 5;
    else
      metadata->rating_.reset();
  }
  fsMetadata = metadata;
  // Unlike for photos, a movie that cannot be examined keeps the size and edit date it had before.
  if (auto identity = fileIdentity(path_)) {
    fileSize_ = identity->size;
    lastEditedDate_ = identity->contentModificationDate;
  }
}

std::string FinderVideoMasterDefinition::description() const {
  return "FinderVideoMasterDefinition " + lastComponent(path_);
}
std::string FinderVideoMasterDefinition::digest() const { return md5("FSVideoMasterDigest", uuid_); }
std::optional<std::string> FinderVideoMasterDefinition::fileName() const { return lastComponent(path_); }
std::optional<Date> FinderVideoMasterDefinition::captureDate() const {
  if (!fsMetadata || !fsMetadata->exif) return std::nullopt;
  return fsMetadata->exif->captureDate();
}
std::optional<int> FinderVideoMasterDefinition::captureDateOffset() const {
  if (!fsMetadata || !fsMetadata->exif) return std::nullopt;
  return fsMetadata->exif->utcOffset;
}
std::optional<double> FinderVideoMasterDefinition::duration() const {
  if (!fsMetadata || !fsMetadata->exif) return std::nullopt;
  return fsMetadata->exif->video.duration;
}
// Taken from the video part of the record, as are the height and duration; no orientation is
// applied here.
std::optional<CGFloat> FinderVideoMasterDefinition::fileWidth() const {
  if (!fsMetadata || !fsMetadata->exif) return std::nullopt;
  return fsMetadata->exif->video.pixelWidth;
}
std::optional<CGFloat> FinderVideoMasterDefinition::fileHeight() const {
  if (!fsMetadata || !fsMetadata->exif) return std::nullopt;
  return fsMetadata->exif->video.pixelHeight;
}
std::optional<std::string> FinderVideoMasterDefinition::projectName() const {
  std::string name = parentName(path_);
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> FinderVideoMasterDefinition::projectKey() const {
  // Same rule as for photos: the folder's full path is the key, and it is absent whenever the name
  // is.
  if (!projectName()) return std::nullopt;
  return fs::path(path_).parent_path().string();
}

FinderVideoVersionDefinition::FinderVideoVersionDefinition(const FinderVideoMasterDefinition& master)
    : uuid_(master.uuid()),
      path_(*master.videoPath()),
      name_(master.fileName()),
      fsMetadata_(master.fsMetadata),
      flag_(master.rejectedByRating() ? PhotoStatusFlag::rejected : PhotoStatusFlag::none) {}

// The version has its master's uuid, so this prefix alone makes the two digests differ.
std::string FinderVideoVersionDefinition::digest() const { return md5("FSVideoVersionDigest", uuid_); }
std::optional<std::string> FinderVideoVersionDefinition::caption() const {
  return fsMetadata_ ? fsMetadata_->caption() : std::nullopt;
}
std::optional<std::string> FinderVideoVersionDefinition::copyright() const {
  return fsMetadata_ ? fsMetadata_->copyright() : std::nullopt;
}

// ---- folders ----

FinderOrganizationFolder::FinderOrganizationFolder(const FinderFile& file, std::string path,
                                                   std::optional<std::string> parentUuid)
    : uuid_(file.uuid),
      nodeUuid_(file.nodeUuid),
      name_(file.name),
      parentUuid_(std::move(parentUuid)),
      path_(std::move(path)) {}

}  // namespace tremoline::kit
