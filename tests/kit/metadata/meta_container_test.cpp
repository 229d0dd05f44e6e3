/*
 * Checks which values a MetaContainer takes from each kind of photo source and how gaps are filled
 * from image properties. The test metadata classes return fixed or settable values, and several
 * record the keywords handed to them. TestDefinition joins one such object with a definition kind
 * and a path, makeMetaContainer picks the container form from these, and the tests read the
 * result. The last tests use MetaContainer directly; those that build one through withLightroom or
 * withAperture call _load before they read its fields.
 */
#include "kit/metadata/meta_container.h"

#include <gtest/gtest.h>

#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/meta_utilities.h"

namespace tremoline::kit {
namespace {

namespace io = imageio;

// Plain values every test source shares.
class TestMetadata : public virtual PhotoMetadata {
 public:
  std::optional<std::string> title() const override { return titleValue; }
  std::optional<std::string> caption() const override { return captionValue; }
  std::optional<std::string> copyright() const override { return copyrightValue; }
  std::optional<std::string> creator() const override { return creatorValue; }
  std::optional<std::string> usageTerms() const override { return std::nullopt; }
  std::optional<int> starRating() const override { return rating; }
  std::optional<bool> favorite() const override { return favoriteValue; }

  std::optional<std::string> titleValue, captionValue, copyrightValue, creatorValue;
  std::optional<int> rating;
  std::optional<bool> favoriteValue;
  // Mutable because the const iptc and complete overrides write to it. An unset value after a call
  // means that no keywords arrived, so an object used for several calls needs a reset in between.
  mutable KeywordList seenKeywords;
  mutable FaceList seenFaces;
};

// Reduces catalog keywords to the plain names that an IPTC record holds and drops entries without
// a name. A missing list leaves content.keywords unset, while a list without named entries gives
// an empty one, so the two cases stay distinct.
IPTC recordWith(const KeywordList& keywords, const FaceList& faces) {
  IPTC iptc;
  if (keywords) {
    std::vector<std::string> names;
    for (const auto& keyword : *keywords) {
      if (keyword.name) names.push_back(*keyword.name);
    }
    iptc.content.keywords = names;
  }
  iptc.content.faces = faces;
  return iptc;
}

// Offers its title and creator only as IPTC strings under the image property keys. The record from
// recordWith holds neither, so a container that shows them must have read iptcStringData.
class TestAperture : public TestMetadata, public AperturePhotoMetadata {
 public:
  IPTCStringData iptcStringData() const override {
    return std::map<std::string, std::string>{{std::string(io::kCGImagePropertyIPTCObjectName), "Aperture title"},
                                              {std::string(io::kCGImagePropertyIPTCByline), "Ann"}};
  }
  IPTC iptc(const KeywordList& keywords, const FaceList& faces) const override {
    seenKeywords = keywords;
    seenFaces = faces;
    return recordWith(keywords, faces);
  }
  EXIF exif() const override { return EXIF(); }
};

// Carries its title and two creators in the record itself, since it has no string data to offer.
// It also shows how several creators become one text in the container.
class TestLuminar : public TestMetadata, public LuminarPhotoMetadata {
 public:
  IPTC iptc(const KeywordList& keywords, const FaceList& faces) const override {
    seenKeywords = keywords;
    IPTC record = recordWith(keywords, faces);
    record.contact.creator = std::vector<std::string>{"Ann", "Bob"};
    record.status.title = "Luminar title";
    return record;
  }
  EXIF exif() const override { return EXIF(); }
};

class TestCaptureOne : public TestMetadata, public CaptureOnePhotoMetadata {
 public:
  IPTCStringData iptcStringData() const override { return std::nullopt; }
  IPTC iptc(const KeywordList& keywords, const FaceList& faces) const override {
    seenKeywords = keywords;
    return recordWith(keywords, faces);
  }
  EXIF exif() const override { return EXIF(); }
};

// Unlike the sources that return a record, this one completes a record passed in by reference. It
// has no stored XMP until a test fills xmpBytes.
class TestLightroom : public TestMetadata, public LightroomMetadataSource {
 public:
  std::optional<std::vector<uint8_t>> xmp() const override { return xmpBytes; }
  void complete(IPTC& iptc, const KeywordList& keywords, const FaceList&) const override {
    seenKeywords = keywords;
    // Replaces the keywords only when some were handed over, so a record completed without them
    // keeps its own.
    if (keywords) iptc.content.keywords = std::vector<std::string>{"from catalog"};
  }
  void complete(EXIF&) const override {}
  std::optional<std::vector<uint8_t>> xmpBytes;
};

class TestIView : public TestMetadata, public IVPhotoMetadata {
 public:
  std::optional<EXIF> ivExif() const override { return EXIF(); }
  std::optional<IPTC> ivIptc() const override { return IPTC(); }
};

class TestFinder : public TestMetadata, public FinderPhotoMetadata {
 public:
  // Sets the rating and nothing else, so a rating of 4 in a container proves that this step ran.
  void layOver(MetaContainer& container) const override { container.rating = 4; }
};

class TestNewPhotos : public TestMetadata, public NewApplePhotosMetadata {
 public:
  std::optional<std::string> editedIPTCObjectName() const override { return "edited name"; }
  std::optional<std::string> editedIPTCCaption() const override { return "edited caption"; }
  IPTC iptc(const KeywordList& keywords, const FaceList& faces) const override {
    seenKeywords = keywords;
    return recordWith(keywords, faces);
  }
  EXIF exif() const override { return EXIF(); }
};

// Has the shared values but no source interface, so makeMetaContainer finds no form for it.
class TestOther : public TestMetadata {};

// A definition of a chosen kind with a chosen metadata object.
class TestDefinition : public PhotoDefinition, public MetaSourceDefinition {
 public:
  TestDefinition(std::shared_ptr<const PhotoMetadata> metadata, MetaSourceDefinitionKind kind,
                 std::optional<std::string> path)
      : metadata_(std::move(metadata)), kind_(kind), path_(std::move(path)) {}
  std::string uuid() const override { return "test"; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  std::string digest() const override { return "0"; }
  std::optional<std::string> masterPath() const override { return path_; }
  MetaSourceDefinitionKind metaSourceKind() const override { return kind_; }
  // Returns the same properties whatever the kind or path, so it is up to makeMetaContainer
  // whether they reach a container. Orientation 6 is the number behind RightTop.
  std::optional<core::ImageProperties> masterIOProperties() const override {
    PropertyDictionary iptc{{std::string(io::kCGImagePropertyIPTCObjectName), PropertyValue("file title")}};
    return core::ImageProperties(
        PropertyDictionary{{std::string(io::kCGImagePropertyIPTCDictionary), PropertyValue(iptc)},
                           {std::string(io::kCGImagePropertyPixelWidth), PropertyValue(640)},
                           {std::string(io::kCGImagePropertyOrientation), PropertyValue(6)}});
  }
  std::optional<EXIF::EXIFOrientation> versionOrientation() const override { return orientation; }
  // Unset until a test assigns it, which lets one definition be tried both without and with an
  // orientation.
  std::optional<EXIF::EXIFOrientation> orientation;

 private:
  std::shared_ptr<const PhotoMetadata> metadata_;
  MetaSourceDefinitionKind kind_;
  std::optional<std::string> path_;
};

using Kind = MetaSourceDefinitionKind;
// The folder is meant to be missing, so neither an image nor a sidecar adds values and the results
// come from the test objects alone.
const std::string kMaster = "/nonexistent/Photos/IMG_1.CR2";

// One keyword is enough to tell a list that was handed on from none. The braces passed for
// keywords in other calls make an unset optional, not an empty list.
KeywordList someKeywords() {
  CatalogKeyword keyword(1, "uuid-1", std::string("Travel"), std::nullopt, std::nullopt, true, std::nullopt);
  return std::vector<CatalogKeyword>{keyword};
}

// Metadata class and kind must fit together: Luminar metadata under a Lightroom kind gives
// nothing, nor does Capture One metadata under other. Finder metadata does fit other, but it needs
// a path, which the last case leaves out.
TEST(MakeMetaContainer, NoContainerForUnknownKinds) {
  EXPECT_FALSE(MetaUtilities::makeMetaContainer(TestDefinition(nullptr, Kind::other, kMaster), true, {}, {}));
  EXPECT_FALSE(MetaUtilities::makeMetaContainer(TestDefinition(std::make_shared<TestOther>(), Kind::other, kMaster),
                                                true, {}, {}));
  EXPECT_FALSE(MetaUtilities::makeMetaContainer(
      TestDefinition(std::make_shared<TestLuminar>(), Kind::lightroomMaster, kMaster), true, {}, {}));
  EXPECT_FALSE(MetaUtilities::makeMetaContainer(
      TestDefinition(std::make_shared<TestCaptureOne>(), Kind::other, kMaster), true, {}, {}));
  EXPECT_FALSE(
      MetaUtilities::makeMetaContainer(TestDefinition(std::make_shared<TestFinder>(), Kind::other, {}), true, {}, {}));
}

// The path reaches a Lightroom container only if the flag is true and the kind is lightroomMaster.
// Changing either one still gives a container, but one without an image path.
TEST(MakeMetaContainer, LightroomPaths) {
  auto lightroom = std::make_shared<TestLightroom>();
  auto asked = MetaUtilities::makeMetaContainer(TestDefinition(lightroom, Kind::lightroomMaster, kMaster), true,
                                                someKeywords(), {});
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->imagePath(), kMaster);
  EXPECT_EQ(asked->source, MetaContainerSource::Lightroom);  // the sidecar /nonexistent/Photos/IMG_1.xmp is missing
  EXPECT_TRUE(lightroom->seenKeywords);
  auto notAsked =
      MetaUtilities::makeMetaContainer(TestDefinition(lightroom, Kind::lightroomMaster, kMaster), false, {}, {});
  EXPECT_FALSE(notAsked->imagePath());
  auto other = MetaUtilities::makeMetaContainer(TestDefinition(lightroom, Kind::other, kMaster), true, {}, {});
  EXPECT_FALSE(other->imagePath());
}

// A false handedOn does not mean that no container is made: the loop requires one for each row and
// then checks whether the metadata object saw the keywords.
TEST(MakeMetaContainer, KeywordsReachOnlySomeForms) {
  struct Case {
    std::shared_ptr<TestMetadata> metadata;
    Kind kind;
    bool handedOn;
  };
  // One object serves three rows, so the different outcome under Kind::other can come only from
  // the kind.
  auto aperture = std::make_shared<TestAperture>();
  std::vector<Case> cases = {
      {aperture, Kind::apertureMaster, true},
      {aperture, Kind::apertureVersion, true},
      {aperture, Kind::other, false},
      {std::make_shared<TestNewPhotos>(), Kind::other, true},
      {std::make_shared<TestLuminar>(), Kind::luminarMaster, false},
      {std::make_shared<TestCaptureOne>(), Kind::captureOneVersion, true},
  };
  for (const auto& c : cases) {
    // Clears what an earlier row recorded. The third row expects no keywords on the same object
    // that received them in the second.
    c.metadata->seenKeywords.reset();
    auto container = MetaUtilities::makeMetaContainer(TestDefinition(c.metadata, c.kind, kMaster), true, someKeywords(),
                                                      std::vector<std::string>{"Ann"});
    ASSERT_TRUE(container) << static_cast<int>(c.kind);
    EXPECT_EQ(c.metadata->seenKeywords.has_value(), c.handedOn) << static_cast<int>(c.kind);
  }
}

TEST(MakeMetaContainer, SourceSpecificInputs) {
  auto aperture = std::make_shared<TestAperture>();
  // Values from two places meet here. Title and creator come from the IPTC strings, width and
  // orientation from masterIOProperties. The properties also hold the title "file title", which
  // must not replace the one already set.
  auto master =
      MetaUtilities::makeMetaContainer(TestDefinition(aperture, Kind::apertureMaster, kMaster), false, {}, {});
  EXPECT_EQ(master->title, "Aperture title");
  EXPECT_EQ(master->creator, "Ann");
  ASSERT_TRUE(master->exif);
  EXPECT_EQ(master->exif->image.pixelWidth, 640);  // completed from the handed-in properties
  EXPECT_EQ(master->orientation(), EXIF::EXIFOrientation::RightTop);

  TestDefinition version(std::make_shared<TestLuminar>(), Kind::luminarVersion, kMaster);
  // Without an orientation of its own the version gets no cached properties, even though
  // masterIOProperties offers some. Once RightTop is assigned, properties exist and report
  // orientation 6.
  EXPECT_FALSE(MetaUtilities::makeMetaContainer(version, false, {}, {})->cachedImageProperties());
  version.orientation = EXIF::EXIFOrientation::RightTop;
  auto withOrientation = MetaUtilities::makeMetaContainer(version, false, {}, {});
  ASSERT_TRUE(withOrientation->cachedImageProperties());
  EXPECT_EQ(withOrientation->cachedImageProperties()->orientation(), 6);
  // The creators are joined by a comma without a space.
  EXPECT_EQ(withOrientation->creator, "Ann,Bob");

  // The flag is true, yet a Capture One version gets no image path.
  auto c1 = MetaUtilities::makeMetaContainer(
      TestDefinition(std::make_shared<TestCaptureOne>(), Kind::captureOneVersion, kMaster), true, {}, {});
  EXPECT_FALSE(c1->imagePath());

  auto iview = std::make_shared<TestIView>();
  auto ivContainer = MetaUtilities::makeMetaContainer(TestDefinition(iview, Kind::other, kMaster), false, {}, {});
  // Here the path arrives although the flag is false, so the flag does not govern this source as
  // it does Lightroom.
  EXPECT_EQ(ivContainer->imagePath(), kMaster);
  EXPECT_EQ(ivContainer->description, "");  // no caption becomes the empty text

  auto finder = MetaUtilities::makeMetaContainer(
      TestDefinition(std::make_shared<TestFinder>(), Kind::other, std::string("/nonexistent/a.JPG")), false, {}, {});
  // The extension alone decides this, as the file does not exist.
  EXPECT_EQ(finder->source, MetaContainerSource::NonRawFile);
  EXPECT_EQ(finder->rating, 4) << "what the sidecars add is laid over the file's own values";

  auto photos = std::make_shared<TestNewPhotos>();
  auto photosContainer = MetaUtilities::makeMetaContainer(TestDefinition(photos, Kind::other, kMaster), false, {}, {});
  EXPECT_EQ(photosContainer->title, "edited name");
  // The edited name is only a fallback for a missing title. The object is shared with the
  // definitions, so the container made next sees this change and prefers the own title.
  photos->titleValue = "own title";
  EXPECT_EQ(MetaUtilities::makeMetaContainer(TestDefinition(photos, Kind::other, kMaster), false, {}, {})->title,
            "own title");
}

TEST(MetaContainerTest, SourcesFromPathsAndEmptyLoad) {
  MetaContainer empty;
  // Loading without a path or a source must leave the container empty and must not fail.
  empty._load();
  EXPECT_EQ(empty.source, MetaContainerSource::Unknown);
  EXPECT_FALSE(empty.exif);
  // The source follows from the extension, whatever its case, so these files need not exist.
  EXPECT_EQ(MetaContainer("/x/a.cr2").source, MetaContainerSource::RawFile);
  EXPECT_EQ(MetaContainer("/x/a.CR2").source, MetaContainerSource::RawFile);
  EXPECT_EQ(MetaContainer("/x/a.JPG").source, MetaContainerSource::NonRawFile);
  EXPECT_EQ(MetaContainer("/x/a.mov").source, MetaContainerSource::videoFile);
  EXPECT_EQ(MetaContainer("/x/a.txt").source, MetaContainerSource::Unknown);
  EXPECT_EQ(displayName(MetaContainerSource::ApplePhotosNew), "Apple Photos (New)");
  // The raw value -1 belongs to Unknown and is found, whereas 13 belongs to no source and gives an
  // empty optional.
  EXPECT_EQ(metaContainerSourceFromRawValue(-1), MetaContainerSource::Unknown);
  EXPECT_FALSE(metaContainerSourceFromRawValue(13));
}

TEST(MetaContainerTest, LightroomStoredXmpGetsCatalogCopyright) {
  auto lightroom = std::make_shared<TestLightroom>();
  lightroom->copyrightValue = "(c) Catalog";
  std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 6.0\"><rdf:RDF><rdf:Description "
      "tiff:Make=\"Nikon\"/></rdf:RDF></x:xmpmeta>";
  lightroom->xmpBytes = std::vector<uint8_t>(xmp.begin(), xmp.end());
  // With no path given, the make Nikon can come only from the stored XMP bytes.
  auto container = MetaContainer::withLightroom(lightroom, std::nullopt, std::nullopt, {}, {});
  container->_load();
  EXPECT_EQ(container->iptc->copyright.copyright, "(c) Catalog");
  EXPECT_EQ(container->rights, "(c) Catalog");
  EXPECT_EQ(container->exif->photo.make, "Nikon");
  EXPECT_EQ(container->creator, "");  // the XMP's empty creator list joins to the empty text
}

TEST(MetaContainerTest, CompletionFromProperties) {
  auto aperture = std::make_shared<TestAperture>();
  PropertyDictionary tiff{{std::string(io::kCGImagePropertyTIFFMake), PropertyValue("TIFF make")}};
  PropertyDictionary iptc{{std::string(io::kCGImagePropertyIPTCObjectName), PropertyValue("")}};
  // EXIF defines orientations 1 to 8, so the 9 in these properties must lead to no orientation at
  // all.
  core::ImageProperties properties(
      PropertyDictionary{{std::string(io::kCGImagePropertyTIFFDictionary), PropertyValue(tiff)},
                         {std::string(io::kCGImagePropertyIPTCDictionary), PropertyValue(iptc)},
                         {std::string(io::kCGImagePropertyOrientation), PropertyValue(9)}});
  auto container = MetaContainer::withAperture(aperture, std::nullopt, properties, {}, {});
  container->_load();
  EXPECT_EQ(container->title, "Aperture title");
  // Opens two gaps after loading, because completion leaves values that are already set alone. The
  // blank make counts as missing and becomes "TIFF make". The title stays unset, since the only
  // name on offer is itself empty.
  container->title.reset();
  container->exif->photo.make = "";
  container->_completeFromImageFile();
  EXPECT_FALSE(container->title);  // an empty object name is not taken
  EXPECT_EQ(container->exif->photo.make, "TIFF make");
  EXPECT_FALSE(container->orientation());
}

}  // namespace
}  // namespace tremoline::kit
