/*
 * Gathers the metadata of one photo or video into a MetaContainer: its texts, rating, and IPTC and
 * EXIF records. A factory stores a catalog record, or just a path, and _load later runs the loader
 * for what was stored. Catalog values are set first; several loaders then call
 * _completeFromImageFile, which fills remaining gaps from the file's properties, kept by
 * _imageProperties once read. As the later steps mostly test for absent values, the order of the
 * assignments decides which source wins.
 */
#include "kit/metadata/meta_container.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_records.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/xmp_file.h"
#include "kit/metadata/xmp_metadata.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/signposts/signposts.h"

namespace tremoline::kit {

using namespace imageio;  // NOLINT(google-build-using-namespace): key table in a source file

int rawValue(MetaContainerSource source) { return static_cast<int>(source); }

// Accepts -1 to 12 and gives nullopt for the rest, such as 13 or -2. The bounds are written by
// hand, so an enumerator with a value beyond them also needs this test widened, or it will not
// survive a round trip through rawValue.
std::optional<MetaContainerSource> metaContainerSourceFromRawValue(int raw) {
  if (raw == -1 || (raw >= 0 && raw <= 12)) return static_cast<MetaContainerSource>(raw);
  return std::nullopt;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// one is added. The return after it serves a value cast from a number that matches no enumerator.
std::string displayName(MetaContainerSource source) {
  switch (source) {
    case MetaContainerSource::Aperture:
      return "Aperture";
    case MetaContainerSource::ApplePhotos:
      return "Apple Photos";
    case MetaContainerSource::ApplePhotosNew:
      return "Apple Photos (New)";
    case MetaContainerSource::Lightroom:
      return "Lightroom Catalog";
    case MetaContainerSource::CaptureOne:
      return "CaptureOne Catalog";
    case MetaContainerSource::Luminar:
      return "Luminar Catalog";
    case MetaContainerSource::LightroomWithXMP:
      return "Lightroom Catalog and XMP";
    case MetaContainerSource::LightroomWithImage:
      return "Lightroom Catalog and Image File";
    case MetaContainerSource::XMP:
      return "XMP";
    case MetaContainerSource::RawFile:
      return "RAW file";
    case MetaContainerSource::NonRawFile:
      return "non RAW file";
    case MetaContainerSource::videoFile:
      return "video file";
    case MetaContainerSource::iViewMediaParsedEntity:
      return "iViewMedia";
    case MetaContainerSource::Unknown:
      return "unknown";
  }
  return "unknown";
}

namespace {

// A missing map and a missing key both give nullopt. The loaders assign the result directly, so a
// field is cleared when the catalog has no entry for it.
std::optional<std::string> stringFor(const IPTCStringData& data, std::string_view key) {
  if (!data) return std::nullopt;
  auto it = data->find(std::string(key));
  if (it == data->end()) return std::nullopt;
  return it->second;
}

// stat follows symbolic links, so a link to a missing target counts as absent. A directory counts
// as existing.
bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::optional<EXIF::EXIFOrientation> orientationFromNumber(int64_t number) {
  return fromRawValue<EXIF::EXIFOrientation>(number);
}

// The first integer of the top-level, TIFF and IPTC orientation entries; a present IPTC value that
// is no integer, or none at all, counts as 1.
int64_t orientationNumber(const PropertyDictionary& props) {
  // findInteger is called without acceptText, so an orientation stored as text is passed over and
  // the search moves on. With no top-level entry and a TIFF value of 6 the result is 6, whatever
  // IPTC holds.
  if (auto top = findInteger(&props, kCGImagePropertyOrientation)) return *top;
  if (auto tiff =
          findInteger(findDictionary(&props, kCGImagePropertyTIFFDictionary), kCGImagePropertyTIFFOrientation)) {
    return *tiff;
  }
  if (auto iptc =
          findInteger(findDictionary(&props, kCGImagePropertyIPTCDictionary), kCGImagePropertyIPTCImageOrientation)) {
    return *iptc;
  }
  return 1;
}

// Widens a catalog's stars to the type of the container's rating. Zero stars stay a rating of 0;
// just an absent value gives nullopt, which lets the image file supply one later.
std::optional<int64_t> ratingOf(std::optional<int> value) {
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

// The source is judged from the extension. Image types are tested before video types, so an
// extension known to both would count as an image, and one known to neither leaves source at its
// initial value.
MetaContainer::MetaContainer(const std::string& path) {
  imagePath_ = path;
  std::string extension = pathExtension(path);
  if (imageTypeFromFileExtension(extension) != ImageType::Unknown) {
    source = isRawFileExtension(extension) ? MetaContainerSource::RawFile : MetaContainerSource::NonRawFile;
  } else if (videoTypeFromFileExtension(extension) != VideoType::Unknown) {
    source = MetaContainerSource::videoFile;
  }
}

std::shared_ptr<MetaContainer> MetaContainer::withImagePath(const std::string& imagePath) {
  return std::make_shared<MetaContainer>(imagePath);
}

// Properties handed in here spare a file read, because _imageProperties returns them before it
// looks at the path. The shared pointer keeps the catalog record alive for as long as the
// container, so loading can happen later.
std::shared_ptr<MetaContainer> MetaContainer::withAperture(std::shared_ptr<const AperturePhotoMetadata> data,
                                                           const std::optional<std::string>& imagePath,
                                                           std::optional<core::ImageProperties> imageProperties,
                                                           KeywordList keywords, FaceList faces) {
  auto container = make();
  container->apertureData_ = std::move(data);
  container->imagePath_ = imagePath;
  container->imageProperties_ = std::move(imageProperties);
  container->keywords_ = std::move(keywords);
  container->faces_ = std::move(faces);
  container->source = MetaContainerSource::Aperture;
  return container;
}

std::shared_ptr<MetaContainer> MetaContainer::withLuminar(std::shared_ptr<const LuminarPhotoMetadata> data,
                                                          const std::optional<std::string>& imagePath,
                                                          std::optional<core::ImageProperties> imageProperties,
                                                          KeywordList keywords, FaceList faces) {
  auto container = make();
  container->luminarData_ = std::move(data);
  container->imagePath_ = imagePath;
  container->imageProperties_ = std::move(imageProperties);
  container->keywords_ = std::move(keywords);
  container->faces_ = std::move(faces);
  container->source = MetaContainerSource::Luminar;
  return container;
}

std::shared_ptr<MetaContainer> MetaContainer::withCaptureOne(std::shared_ptr<const CaptureOnePhotoMetadata> data,
                                                             const std::optional<std::string>& imagePath,
                                                             std::optional<core::ImageProperties> imageProperties,
                                                             KeywordList keywords, FaceList faces) {
  auto container = make();
  container->captureOneData_ = std::move(data);
  container->imagePath_ = imagePath;
  container->imageProperties_ = std::move(imageProperties);
  container->keywords_ = std::move(keywords);
  container->faces_ = std::move(faces);
  container->source = MetaContainerSource::CaptureOne;
  return container;
}

// No image path is stored, so the loaded values come from the library record alone.
// _imageProperties then has nothing to read, and orientation falls back to the EXIF record.
std::shared_ptr<MetaContainer> MetaContainer::withApplePhotos(std::shared_ptr<const ApplePhotosMetadata> data,
                                                              KeywordList keywords, FaceList faces) {
  auto container = make();
  container->applePhotosData_ = std::move(data);
  container->keywords_ = std::move(keywords);
  container->faces_ = std::move(faces);
  container->source = MetaContainerSource::ApplePhotos;
  return container;
}

std::shared_ptr<MetaContainer> MetaContainer::withNewApplePhotos(std::shared_ptr<const NewApplePhotosMetadata> data,
                                                                 KeywordList keywords, FaceList faces) {
  auto container = make();
  container->newApplePhotosData_ = std::move(data);
  container->keywords_ = std::move(keywords);
  container->faces_ = std::move(faces);
  container->source = MetaContainerSource::ApplePhotosNew;
  return container;
}

std::shared_ptr<MetaContainer> MetaContainer::withLightroom(std::shared_ptr<const LightroomMetadataSource> data,
                                                            const std::optional<std::string>& imagePath,
                                                            const std::optional<std::string>& xmpPath,
                                                            KeywordList keywords, FaceList faces) {
  auto container = make();
  container->lightroomData_ = std::move(data);
  container->imagePath_ = imagePath;
  container->keywords_ = std::move(keywords);
  container->faces_ = std::move(faces);
  container->source = MetaContainerSource::Lightroom;
  // Must come after source is set, since a readable XMP file changes source to XMP until
  // _loadLightroom sets it again. An unreadable one is logged, and the container goes on without
  // it.
  container->_initXMPDataFrom(xmpPath);
  return container;
}

std::shared_ptr<MetaContainer> MetaContainer::withIView(std::shared_ptr<const IVPhotoMetadata> data,
                                                        const std::optional<std::string>& imagePath,
                                                        const std::optional<std::string>& xmpPath, KeywordList keywords,
                                                        FaceList faces) {
  auto container = make();
  container->ivcPhotoMetadata_ = std::move(data);
  container->imagePath_ = imagePath;
  container->keywords_ = std::move(keywords);
  container->faces_ = std::move(faces);
  container->source = MetaContainerSource::iViewMediaParsedEntity;
  container->_initXMPDataFrom(xmpPath);
  return container;
}

namespace {

// A TIFF text that says something. Cameras fill ImageDescription, Artist and Copyright with blanks
// ("                               "), which hid the caption, creator or copyright IPTC and XMP hold.
std::optional<std::string> tiffText(const PropertyDictionary* tiff, std::string_view key) {
  // An empty text is dropped too, as find_first_not_of returns npos for it. A text with any other
  // character is returned untrimmed, so " Ann " keeps its blanks.
  auto text = findText(tiff, key);
  if (text && text->find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return text;
}

// The name a camera stamps into ImageDescription when nobody wrote a description (compared
// without case, blanks trimmed): it describes no photo.
bool isCameraStamp(std::string_view text) {
  static constexpr std::string_view stamps[] = {
      "OLYMPUS DIGITAL CAMERA", "SONY DSC",
      "DIGITAL CAMERA",         "KODAK Digital Still Camera",
      "MINOLTA DIGITAL CAMERA", "Minolta DSC",
      "SAMSUNG DIGITAL CAMERA", "PENTAX DIGITAL CAMERA",
      "SANYO DIGITAL CAMERA",   "LEICA DIGITAL CAMERA",
      "Exif_JPEG_PICTURE",
  };
  // The whole text has to match: "sony dsc " counts as a stamp, "SONY DSC at the beach" does not.
  const auto lower = metadata_detail::toLower(metadata_detail::trim(text));
  return std::any_of(std::begin(stamps), std::end(stamps),
                     [&](std::string_view stamp) { return metadata_detail::toLower(stamp) == lower; });
}

// One interval identifier for every container load, as the traces group them by name.
const platform::_OSSignpostID& metadataSignpostID() {
  // Made on the first call and kept until the program ends. The language initialises a local
  // static once, even when several threads arrive here together.
  static const platform::_OSSignpostID id(KespCatalogKitModule::readingSignpostLog());
  return id;
}

// A signpost interval over one file's read, named after the operation; the identifier follows the
// path, so reads of different files on several threads stay apart.
class FileReadInterval {
 public:
  FileReadInterval(std::string_view name, const std::string& path)
      : name_(name),
        fileName_(std::filesystem::path(path).filename().string()),
        id_(KespCatalogKitModule::readingSignpostLog(), &path) {
    platform::signpostBegin(KespCatalogKitModule::readingSignpostLog(), name_, id_, "FileName: %@", fileName_);
  }
  // Ending the interval in the destructor covers each early return of a reader, and an exception
  // as well. The name, identifier and file name must equal those given at the beginning, so that
  // the two events pair up.
  ~FileReadInterval() {
    platform::signpostEnd(KespCatalogKitModule::readingSignpostLog(), name_, id_, "FileName: %@", fileName_);
  }
  // Copies are barred because the destructor of each copy would end the same interval again.
  FileReadInterval(const FileReadInterval&) = delete;
  FileReadInterval& operator=(const FileReadInterval&) = delete;

 private:
  // This is a view, so the name passed in must outlive the interval. The readers below pass string
  // literals, which do.
  std::string_view name_;
  std::string fileName_;
  platform::_OSSignpostID id_;
};

}  // namespace

std::string MetaContainer::debugDescription() const {
  return platform::formatText("MetaContainer for %@ image", {displayName(source)});
}

void MetaContainer::_load() {
  const auto& log = KespCatalogKitModule::readingSignpostLog();
  platform::signpostBegin(log, "metadata loading inside Meta._load()", metadataSignpostID(), "Source: %@",
                          displayName(source));
  _loadFromSource();
  // The source is read anew here because loading can change it: a container made by withLightroom
  // with a readable XMP file begins as "XMP" and ends as "Lightroom Catalog".
  platform::signpostEnd(log, "metadata loading inside Meta._load()", metadataSignpostID(), "Source: %@",
                        displayName(source));
}

// At most one loader runs, for the first stored item found. lightroomData_ has to be tested before
// xmpData_, since a Lightroom container can hold both and its loader uses the XMP data itself. The
// image path comes last because catalog containers may carry one too. With nothing stored, the
// container stays as it is.
void MetaContainer::_loadFromSource() {
  if (apertureData_) {
    _loadAperture();
  } else if (applePhotosData_) {
    _loadApplePhotos();
  } else if (newApplePhotosData_) {
    _loadNewApplePhotos();
  } else if (lightroomData_) {
    _loadLightroom();
  } else if (captureOneData_) {
    _loadCaptureOne();
  } else if (luminarData_) {
    _loadLuminar();
  } else if (xmpData_) {
    _loadXMPData();
  } else if (ivcPhotoMetadata_) {
    _loadIViewMedia();
  } else if (imagePath_) {
    _loadFromFile();
  }
}

// The part shared by the Aperture and CaptureOne loaders. Texts are overwritten even with absent
// values, so nothing from before the load remains. A catalog caption therefore beats the file's
// TIFF description, and a missing one lets it through.
void MetaContainer::loadApertureOrCaptureOne(const IPTCStringData& strings, std::optional<int> starRating,
                                             MetaContainerSource kind, IPTC record, EXIF exifRecord) {
  source = kind;
  title = stringFor(strings, kCGImagePropertyIPTCObjectName);
  description = stringFor(strings, kCGImagePropertyIPTCCaptionAbstract);
  rights = stringFor(strings, kCGImagePropertyIPTCCopyrightNotice);
  usageTerms = stringFor(strings, kCGImagePropertyIPTCRightsUsageTerms);
  creator = stringFor(strings, kCGImagePropertyIPTCByline);
  rating = ratingOf(starRating);
  favorite.reset();
  iptc = std::move(record);
  exif = std::move(exifRecord);
  // Comes last because it looks at the fields set above: it takes a missing creator from iptc, and
  // it fills camera and size values just when exif is present.
  _completeFromImageFile();
}

void MetaContainer::_loadAperture() {
  loadApertureOrCaptureOne(apertureData_->iptcStringData(), apertureData_->starRating(), MetaContainerSource::Aperture,
                           apertureData_->iptc(keywords_, faces_), apertureData_->exif());
}

void MetaContainer::_loadCaptureOne() {
  loadApertureOrCaptureOne(captureOneData_->iptcStringData(), captureOneData_->starRating(),
                           MetaContainerSource::CaptureOne, captureOneData_->iptc(keywords_, faces_),
                           captureOneData_->exif());
}

void MetaContainer::_loadApplePhotos() {
  const auto& data = *applePhotosData_;
  source = MetaContainerSource::ApplePhotos;
  auto strings = data.stringData();
  title = stringFor(strings, kCGImagePropertyIPTCObjectName);
  // The caption is looked up under this literal key and not under
  // kCGImagePropertyIPTCCaptionAbstract, which the Aperture and CaptureOne path uses.
  description = stringFor(strings, "iptcCaptionAbstract");
  usageTerms = stringFor(strings, kCGImagePropertyIPTCRightsUsageTerms);
  creator = stringFor(strings, kCGImagePropertyIPTCByline);
  rights = data.hasMediaProperties() ? data.mediaCopyrightNotice() : std::nullopt;
  // A notice the file kept in its TIFF part only is the photo's copyright too.
  if (!rights) rights = data.copyright();
  rating = data.hasMediaProperties() ? data.mediaStarRating() : std::nullopt;
  favorite = data.favorite();
  iptc = data.iptcFromMediaProperties(keywords_, faces_);
  // Has to follow both the text fields and the iptc assignment, since it copies from the former
  // into the latter. Called earlier, its additions would be overwritten.
  completeIPTCTexts();
  exif = data.exifFromMediaProperties();
}

// The IPTC record writers take the creator and copyright from holds the container's own where it has
// none: the library kept them beside the file's record.
void MetaContainer::completeIPTCTexts() {
  // A text is copied when the container's is present and not empty and the record's field is
  // absent. With creator "Ann" and no creator in the record, the record gets a list holding "Ann";
  // a record that already names "Bob" is unchanged. A record field that holds an empty text counts
  // as present and stays empty.
  if (!iptc) return;
  if (creator && !creator->empty() && !iptc->contact.creator)
    iptc->contact.creator = std::vector<std::string>{*creator};
  if (rights && !rights->empty() && !iptc->copyright.copyright) iptc->copyright.copyright = rights;
  if (usageTerms && !usageTerms->empty() && !iptc->copyright.usageTerms) iptc->copyright.usageTerms = usageTerms;
  if (description && !description->empty() && !iptc->content.description) iptc->content.description = description;
}

void MetaContainer::_loadNewApplePhotos() {
  const auto& data = *newApplePhotosData_;
  source = MetaContainerSource::ApplePhotosNew;
  // The asset's own title and caption come first; the edited IPTC values step in when those are
  // absent.
  title = data.title() ? data.title() : data.editedIPTCObjectName();
  description = data.caption() ? data.caption() : data.editedIPTCCaption();
  // The creator, rights and stars the asset's edited IPTC record keeps are the asset's, as its name
  // and caption are: a writer that left them out would lose them silently.
  rights = data.copyright();
  creator = data.creator();
  usageTerms = data.usageTerms();
  rating = data.starRating();
  favorite = data.favorite();
  iptc = data.iptc(keywords_, faces_);
  completeIPTCTexts();
  exif = data.exif();
}

namespace {

// The records of one catalog XMP packet. A master and its own version carry the same packet and
// their containers are made one after the other on one thread: the last packet read on each thread
// is kept with its records, and parsed once for both.
struct ParsedPacket {
  // The full bytes are the cache key, so a hit means an identical packet and the stored records
  // can stand in for a new parse.
  std::vector<uint8_t> packet;
  ParsedXmpPacket records;
};

// The result refers to the single entry cached for this thread, so it is valid until the next call
// on the same thread that brings a different packet. _loadLightroom copies what it needs at once.
// The packet's bytes are taken over just on a miss.
const ParsedXmpPacket& parsedPacket(std::vector<uint8_t>&& packet) {
  thread_local std::optional<ParsedPacket> last;
  if (last && last->packet == packet) return last->records;
  // The packet is parsed before its bytes are moved into the entry, as afterwards it would no
  // longer hold them. If parsing throws, the previous entry is still intact.
  ParsedPacket made{{}, parsedXmpPacket(packet)};
  made.packet = std::move(packet);
  last = std::move(made);
  return last->records;
}

}  // namespace

// Bytes that XMPFile cannot read give a result with isXMP unset and no records filled in. Callers
// must check isXMP before they copy, or they would replace good records with empty ones.
ParsedXmpPacket parsedXmpPacket(const std::vector<uint8_t>& packet) {
  ParsedXmpPacket records;
  if (auto xmp = XMPFile::fromData(packet)) {
    records.isXMP = true;
    records.exif = exifFromXMP(*xmp);
    records.iptc = iptcFromXMP(*xmp);
  }
  return records;
}

// Records come from the first source present: shared records, the catalog's stored packet, the XMP
// file, then the image file. A source that is present but unreadable still ends the search. The
// catalog record then completes both records, and the container's remaining gaps are filled from
// the result.
void MetaContainer::_loadLightroom() {
  const auto& data = *lightroomData_;
  source = MetaContainerSource::Lightroom;
  title.reset();
  description = data.caption();
  rights = data.copyright();
  usageTerms.reset();
  creator = data.creator();
  rating = ratingOf(data.starRating());
  favorite.reset();
  const auto takeRecords = [&](const ParsedXmpPacket& parsed) {
    // A packet that is not XMP leaves both records as they were. If the container had none, the
    // empty ones made further down take their place.
    if (!parsed.isXMP) return;
    exif = parsed.exif;
    iptc = parsed.iptc;
    if (iptc && !iptc->copyright.copyright) iptc->copyright.copyright = data.copyright();
  };
  if (const auto shared = data.sharedXmpRecords()) {
    takeRecords(*shared);
    _completeFromImageFile();
  } else if (auto stored = data.xmp()) {
    takeRecords(parsedPacket(std::move(*stored)));
    _completeFromImageFile();
  } else if (xmpData_) {
    if (auto xmp = XMPFile::fromData(*xmpData_)) {
      iptc = iptcFromXMP(*xmp);
      exif = exifFromXMP(*xmp);
    }
    _completeFromImageFile();
  } else {
    _loadFromFile();
  }
  // Both records must exist from here on, whichever branch ran, because they are dereferenced for
  // data.complete and for the lines after it.
  if (!iptc) iptc = IPTC();
  if (!exif) exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
  data.complete(*iptc, keywords_, faces_);
  data.complete(*exif);
  // These run after data.complete, so they also see what it added to the record. Values already
  // set by the catalog or the image file stay.
  if (!creator) creator = creatorText(iptc->contact);
  if (!title) title = iptc->status.title;
  if (!rights) rights = iptc->copyright.copyright;
  if (!usageTerms) usageTerms = iptc->copyright.usageTerms;
}

// Here the records are built first and the container's texts are read out of them, so
// completeIPTCTexts is not needed.
void MetaContainer::_loadLuminar() {
  const auto& data = *luminarData_;
  source = MetaContainerSource::Luminar;
  iptc = data.iptc(keywords_, faces_);
  exif = data.exif();
  title = iptc->status.title;
  description = iptc->content.description;
  rights = iptc->copyright.copyright;
  usageTerms = iptc->copyright.usageTerms;
  if (iptc->contact.creator) {
    // Several creators are joined by a comma without a blank: "Ann" and "Bob" give "Ann,Bob". An
    // empty list gives an empty text, which still counts as present, so _completeFromImageFile
    // does not put the TIFF artist in its place.
    std::string joined;
    for (size_t i = 0; i < iptc->contact.creator->size(); ++i) {
      if (i > 0) joined += ",";
      joined += (*iptc->contact.creator)[i];
    }
    creator = joined;
  } else {
    creator.reset();
  }
  rating = ratingOf(data.starRating());
  favorite = data.favorite();
  _completeFromImageFile();
}

void MetaContainer::_loadIViewMedia() {
  const auto& data = *ivcPhotoMetadata_;
  source = MetaContainerSource::iViewMediaParsedEntity;
  title = data.title();
  // An absent caption becomes an empty text. That counts as present, so _completeFromImageFile
  // will not take the TIFF description instead.
  description = data.caption() ? data.caption() : std::optional<std::string>("");
  rights = data.copyright();
  creator = data.creator();
  usageTerms = data.usageTerms();
  rating = ratingOf(data.starRating());
  favorite.reset();
  iptc = data.ivIptc();
  exif = data.ivExif();
  _completeFromImageFile();
}

// The properties are kept after the first successful read, so later calls do not open the file
// again. A failed read keeps nothing and is tried again on the next call.
std::optional<core::ImageProperties> MetaContainer::_imageProperties() {
  if (imageProperties_) return imageProperties_;
  if (!imagePath_) return std::nullopt;
  const auto& log = KespCatalogKitModule::readingSignpostLog();
  std::string titleText = title.value_or("unknown");
  std::string extension = std::filesystem::path(*imagePath_).extension().string();
  // extension() includes the dot, so ".jpg" is cut to "jpg" for the trace.
  if (!extension.empty()) extension.erase(0, 1);
  platform::signpostBegin(log, "readMasterIO inside Meta._imageProperties()", metadataSignpostID(),
                          "Title: %@ - EXT: %@", titleText, extension);
  // The same read collects the XMP labels, and the flag tells loadFromImageFile that it need not
  // open the file again for them. Properties handed in by a factory return before this point, so
  // the labels are then still unread.
  if (auto properties = ExivLib::imageProperties(*imagePath_, &embeddedXMPLabels_)) {
    imageProperties_ = core::ImageProperties(*properties);
    embeddedXMPLabelRead_ = true;
  }
  platform::signpostEnd(log, "readMasterIO inside Meta._imageProperties()", metadataSignpostID(), "Title: %@ - EXT: %@",
                        titleText, extension);
  return imageProperties_;
}

// The file's properties win over the loaded EXIF record. As orientationNumber falls back to 1, a
// file with properties but no orientation entry reports 1, and the record is asked just when there
// are no properties. The call may read the image file.
std::optional<EXIF::EXIFOrientation> MetaContainer::orientation() {
  auto props = _imageProperties();
  if (props && !props->rawValue.empty()) return orientationFromNumber(orientationNumber(props->rawValue));
  return exif ? exif->image.orientation : std::nullopt;
}

void MetaContainer::_completeFromImageFile() {
  if (!imagePath_ && !imageProperties_) return;
  auto props = _imageProperties();
  if (!props) return;
  // p and the group pointers below lead into props, the local copy, and must not outlive it. A
  // missing group is null, which the lookups accept.
  const PropertyDictionary& p = props->rawValue;
  const PropertyDictionary* exifDict = findDictionary(&p, kCGImagePropertyExifDictionary);
  const PropertyDictionary* tiff = findDictionary(&p, kCGImagePropertyTIFFDictionary);
  const PropertyDictionary* iptcDict = findDictionary(&p, kCGImagePropertyIPTCDictionary);
  // An empty object name is not taken, so title stays absent and _loadLightroom can still supply
  // one from the record.
  if (!title) {
    auto name = findText(iptcDict, kCGImagePropertyIPTCObjectName);
    if (name && !name->empty()) title = name;
  }
  if (!description) description = tiffText(tiff, kCGImagePropertyTIFFImageDescription);
  if (!rights) rights = tiffText(tiff, kCGImagePropertyTIFFCopyright);
  if (!usageTerms) usageTerms = findText(iptcDict, kCGImagePropertyIPTCRightsUsageTerms);
  if (!rating) rating = findInteger(iptcDict, kCGImagePropertyIPTCStarRating);
  // The fraction is read just when neither the catalog nor the file gave whole stars, so at most
  // one of the two is newly filled here.
  if (!rating && !ratingFraction) ratingFraction = findText(iptcDict, kTremolinePropertyRatingFraction);
  if (!creator) creator = tiffText(tiff, kCGImagePropertyTIFFArtist);
  // The last resort for the creator, after the catalog's own value and the TIFF artist. A blank
  // artist does not get in the way, since tiffText reports it as absent.
  if (!creator && iptc) creator = creatorText(iptc->contact);
  if (!exif) return;
  // Make and model are replaced when empty as well as when absent, while the sizes and orientation
  // below are filled just when absent.
  if (!exif->photo.model || exif->photo.model->empty()) exif->photo.model = findText(tiff, kCGImagePropertyTIFFModel);
  if (!exif->photo.make || exif->photo.make->empty()) exif->photo.make = findText(tiff, kCGImagePropertyTIFFMake);
  if (!exif->image.pixelWidth) exif->image.pixelWidth = findInteger(&p, kCGImagePropertyPixelWidth);
  if (!exif->image.pixelHeight) exif->image.pixelHeight = findInteger(&p, kCGImagePropertyPixelHeight);
  if (!exif->image.orientation) exif->image.orientation = orientationFromNumber(orientationNumber(p));
  exif->fillMissing(exifDict, tiff);
}

void MetaContainer::_initXMPDataFrom(const std::optional<std::string>& xmpPath) {
  if (!xmpPath) return;
  std::ifstream in(*xmpPath, std::ios::binary);
  if (!in) {
    KespCatalogKitModule::log(platform::LogLevel::error, [&] { return "Cannot load XMP at path " + *xmpPath; },
                              {"_initXMPDataFrom(xmpPath:)", __FILE__, __LINE__});
    return;
  }
  // A file that opens but holds nothing gives an empty vector and not an absent one, so xmpData_
  // still counts as present when _loadFromSource and _loadLightroom test it.
  xmpData_ = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  source = MetaContainerSource::XMP;
}

// Sets the two records and leaves title, rights and the other texts alone. If the data cannot be
// read as XMP, source is XMP all the same, and iptc and exif keep what they held.
void MetaContainer::_loadXMPData() {
  if (!xmpData_) return;
  source = MetaContainerSource::XMP;
  auto xmp = XMPFile::fromData(*xmpData_);
  if (!xmp) return;
  iptc = iptcFromXMP(*xmp);
  exif = exifFromXMP(*xmp);
}

// Chooses the reader by file extension. With no path or no file there, it returns quietly and
// leaves the container unchanged.
void MetaContainer::_loadFromFile() {
  if (!imagePath_ || !fileExists(*imagePath_)) return;
  const FileReadInterval interval("_loadFromFile()", *imagePath_);
  std::string extension = pathExtension(*imagePath_);
  switch (imageTypeFromFileExtension(extension)) {
    case ImageType::JPG:
    case ImageType::TIFF:
      // Just these two types ask for the XMP label, from which loadFromImageFile sets the colour
      // tag.
      loadFromImageFile(true);
      break;
    case ImageType::PXD:
      _loadFromPixelmatorFile();
      break;
    case ImageType::AFPHOTO:
    case ImageType::AFDESIGN:
    case ImageType::AFPUB:
      _loadFromFileAttributes();
      break;
    case ImageType::Unknown:
      // Video types are looked up once the extension is known not to be an image's. If it is
      // neither, nothing is loaded.
      if (videoTypeFromFileExtension(extension) != VideoType::Unknown) _loadFromVideoFile();
      break;
    default:
      loadFromImageFile(false);
      break;
  }
}

void MetaContainer::loadFromImageFile(bool useXMP) {
  if (!imagePath_) return;
  auto props = _imageProperties();
  // Without usable properties the work passes to loadFromImageFileWithExivKit, which handles raw
  // formats only. The warning is logged when properties were returned but are empty, not when the
  // read itself gave none.
  if (!props || props->rawValue.empty()) {
    if (props) {
      KespCatalogKitModule::log(
          platform::LogLevel::warning,
          [&] { return "Cannot build an image property object from image at path " + *imagePath_; },
          {"__loadFromImageFile(useXMP:)", __FILE__, __LINE__});
    }
    loadFromImageFileWithExivKit();
    return;
  }
  std::string extension = pathExtension(*imagePath_);
  source = isRawFileExtension(extension) ? MetaContainerSource::RawFile : MetaContainerSource::NonRawFile;
  const PropertyDictionary& p = props->rawValue;
  const PropertyDictionary* exifDict = findDictionary(&p, kCGImagePropertyExifDictionary);
  const PropertyDictionary* tiff = findDictionary(&p, kCGImagePropertyTIFFDictionary);
  const PropertyDictionary* iptcDict = findDictionary(&p, kCGImagePropertyIPTCDictionary);
  const PropertyDictionary* aux = findDictionary(&p, kCGImagePropertyExifAuxDictionary);
  const PropertyDictionary* gps = findDictionary(&p, kCGImagePropertyGPSDictionary);
  iptc = iptcFromImageProperties(iptcDict, tiff);
  exif = exifFromImageProperties(exifDict, tiff, aux, gps);
  if (!title) title = findText(iptcDict, kCGImagePropertyIPTCObjectName);
  // Must be noted before the next line fills description. The stamp test applies just to a caption
  // from the file: "SONY DSC" from the TIFF part gives way to an IPTC caption if there is one,
  // while the same text from a catalog stays.
  const bool describedByFile = !description;
  if (!description) description = tiffText(tiff, kCGImagePropertyTIFFImageDescription);
  // The caption and copyright most writers record are IPTC's (and XMP's dc:description and
  // dc:rights, read into the same record); the TIFF fields are often left empty, or hold the
  // camera's stamp.
  if (!description || description->empty() || (describedByFile && isCameraStamp(*description))) {
    if (iptc->content.description && !iptc->content.description->empty()) description = iptc->content.description;
  }
  // Elements that are empty or no texts are dropped. If none remain, hierarchicalKeywords keeps
  // its earlier value instead of becoming an empty list.
  if (const auto* paths = findProperty(iptcDict, kTremolinePropertyHierarchicalKeywords);
      paths && paths->arrayValue()) {
    std::vector<std::string> texts;
    for (const auto& item : *paths->arrayValue()) {
      if (const auto text = item.stringValue(); text && !text->empty()) texts.push_back(*text);
    }
    if (!texts.empty()) hierarchicalKeywords = std::move(texts);
  }
  // Names are added when the record has no people of its own. If no usable name is found, the
  // field stays absent and not an empty list, since the IPTC record keeps those two states apart.
  if (const auto* people = findProperty(iptcDict, kTremolinePropertyPeopleShown);
      people && people->arrayValue() && iptc && !iptc->extended.peopleShown) {
    std::vector<std::string> names;
    for (const auto& item : *people->arrayValue()) {
      if (const auto text = item.stringValue(); text && !text->empty()) names.push_back(*text);
    }
    if (!names.empty()) iptc->extended.peopleShown = std::move(names);
  }
  if (iptc && !iptc->extended.event) {
    if (auto event = findText(iptcDict, kTremolinePropertyEvent); event && !event->empty())
      iptc->extended.event = std::move(event);
  }
  if (const auto* regions = findProperty(&p, kTremolinePropertyFaceRegions); regions && regions->arrayValue()) {
    // A list in the file replaces the earlier regions, even when none of its entries qualifies.
    faceRegions.clear();
    for (const auto& item : *regions->arrayValue()) {
      const auto* region = item.dictionaryValue();
      const auto name = findText(region, "Name");
      const auto x = findNumber(region, "X"), y = findNumber(region, "Y");
      const auto width = findNumber(region, "Width"), height = findNumber(region, "Height");
      // A region needs a name and all four numbers. An item that is no dictionary gives a null
      // region, the lookups then find nothing, and it is skipped. A coordinate of 0 counts as
      // present, since the test is on the optional and not on the number.
      if (name && x && y && width && height) faceRegions.push_back({*name, *x, *y, *width, *height});
    }
  }
  if (!rights) rights = tiffText(tiff, kCGImagePropertyTIFFCopyright);
  if (!rights || rights->empty()) {
    if (iptc->copyright.copyright && !iptc->copyright.copyright->empty()) rights = iptc->copyright.copyright;
  }
  if (!usageTerms) usageTerms = findText(iptcDict, kCGImagePropertyIPTCRightsUsageTerms);
  if (!rating) rating = findInteger(iptcDict, kCGImagePropertyIPTCStarRating);
  if (!rating && !ratingFraction) ratingFraction = findText(iptcDict, kTremolinePropertyRatingFraction);
  if (!creator) creator = tiffText(tiff, kCGImagePropertyTIFFArtist);
  if (!creator) creator = creatorText(iptc->contact);

  auto width = findNumber(&p, kCGImagePropertyPixelWidth);
  auto height = findNumber(&p, kCGImagePropertyPixelHeight);
  // For a non-raw file the top-level size overrides a differing EXIF size: with 4000 in EXIF and a
  // PixelWidth of 2000, the width becomes 2000. For a raw file the EXIF size stays, and PixelWidth
  // just fills a gap.
  bool nonRaw = source == MetaContainerSource::NonRawFile;
  if (!exif->image.pixelWidth) {
    exif->image.pixelWidth = findInteger(&p, kCGImagePropertyPixelWidth);
  } else if (nonRaw && width && static_cast<int64_t>(*width) != *exif->image.pixelWidth) {
    exif->image.pixelWidth = static_cast<int64_t>(*width);
  }
  if (!exif->image.pixelHeight) {
    exif->image.pixelHeight = findInteger(&p, kCGImagePropertyPixelHeight);
  } else if (nonRaw && height && static_cast<int64_t>(*height) != *exif->image.pixelHeight) {
    exif->image.pixelHeight = static_cast<int64_t>(*height);
  }
  if (!exif->image.orientation) exif->image.orientation = orientationFromNumber(orientationNumber(p));
  if (useXMP) {
    // The labels are usually read together with the properties. This read covers the case where
    // the flag is not yet set, and setting it prevents a second one.
    if (!embeddedXMPLabelRead_) {
      embeddedXMPLabels_ = ExivLib::embeddedXMPLabels(*imagePath_);
      embeddedXMPLabelRead_ = true;
    }
    // The first label decides. Without labels colorTag keeps its earlier value.
    if (!embeddedXMPLabels_.empty()) colorTag = photoColorTagFromLabel(embeddedXMPLabels_.front());
  }
}

// The fallback for raw files whose properties gave nothing. Values are gathered in a separate
// record, so a failed read leaves exif as it was, while a successful one replaces it whole. The
// texts and the IPTC record are not touched.
void MetaContainer::loadFromImageFileWithExivKit() {
  if (!imagePath_) return;
  if (!isRawFormat(imageTypeFromFileExtension(pathExtension(*imagePath_)))) return;
  const FileReadInterval interval("__loadFromImageFileWithExivKit()", *imagePath_);
  ExivLib bridge;
  auto metadata = bridge.readMetaDataFrom(*imagePath_);
  if (!metadata) return;
  EXIF record;
  if (const auto& file = metadata->fileMetadata) {
    record.image.orientation = orientationFromNumber(file->orientation);
    // Converting NaN or infinity to an integer is undefined in C++, so such a size is left absent.
    // A fraction is cut off: 4000.9 gives 4000.
    if (std::isfinite(file->height)) record.image.pixelHeight = static_cast<int64_t>(file->height);
    if (std::isfinite(file->width)) record.image.pixelWidth = static_cast<int64_t>(file->width);
    if (file->captureDate) record._captureDate = file->captureDate;
    if (file->iso) record.exposure.ISO = static_cast<int64_t>(*file->iso);
    if (file->aperture) record.exposure.aperture = file->aperture;
    if (file->exposureTime) record.exposure.exposureTime = file->exposureTime;
  }
  if (const auto& gear = metadata->gearMetadata) {
    if (gear->cameraMake) record.photo.make = gear->cameraMake;
    if (gear->cameraModel) record.photo.model = gear->cameraModel;
    if (gear->lensModel) record.photo.lens = gear->lensModel;
  }
  exif = std::move(record);
}

// Supplies an EXIF record that holds nothing but the file's own dates. If statx fails, exif keeps
// its earlier value.
void MetaContainer::_loadFromFileAttributes() {
  if (!imagePath_) return;
  struct statx info {};
  if (::statx(AT_FDCWD, imagePath_->c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) return;
  // Joins seconds and nanoseconds into one number: 10 s and 500000000 ns give 10.5.
  auto toDate = [](const statx_timestamp& t) {
    return metaDateFromUnixSeconds(static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9);
  };
  // Linux file systems without a birth time give the modification time for both dates.
  MetaDate modified = toDate(info.stx_mtime);
  // Asking statx for the birth time does not guarantee one. The returned mask tells whether the
  // file system supplied it, so the mask is tested and not the timestamp.
  MetaDate created = (info.stx_mask & STATX_BTIME) ? toDate(info.stx_btime) : modified;
  exif = EXIF(created, modified, std::nullopt);
}

}  // namespace tremoline::kit
