/*
 * Checks how XMP, DxO and ON1 sidecars become photo metadata, from the key tables up to versions
 * read from a folder. The first test covers kinds, key paths and flag keywords without any files;
 * the second parses single sidecars directly. The third loads a whole tree through
 * FinderCatalogHelper, where versionsByFile picks one version per file name and iptcFields pairs
 * the record's fields with their keys for comparison with the fixture's texts. The last builds a
 * master and its version by hand to see which values come from the sidecar and which from the
 * file.
 */
#include "kit/sidecars/sidecar_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/finder/finder_definitions.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_labels.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using K = SideCarMetadata;

TEST(SideCarModel, KindsKeysAndTheFlagKeywordRule) {
  // The raw values have gaps: 2 and 4 name kinds, while 3 between them names none. A stored number
  // therefore has to go through this lookup and its empty result, not through a cast.
  EXPECT_EQ(sideCarTypeFromRawValue(4), SideCarType::dxo);
  EXPECT_FALSE(sideCarTypeFromRawValue(3));
  EXPECT_FALSE(sideCarTypeFromRawValue(5));
  EXPECT_EQ(rawValue(SideCarType::on1), 2);
  EXPECT_TRUE(isAppSpecific(SideCarType::dxo));
  EXPECT_FALSE(isAppSpecific(SideCarType::xmp));
  // Extensions match whatever their case, and they are not the names of the kinds: a DxO sidecar
  // ends in "dop", so "dxo" finds nothing.
  EXPECT_EQ(sideCarTypeFromExtension("XMP"), SideCarType::xmp);
  EXPECT_FALSE(sideCarTypeFromExtension("dxo"));

  // The exact count fails when a key is added or dropped, and it keeps the loop below from passing
  // on an empty list. The loop then takes each key to its name and back, so two keys sharing a
  // name would show up as a wrong key.
  ASSERT_EQ(allSideCarMetadata().size(), 42u);
  for (auto key : allSideCarMetadata()) EXPECT_EQ(sideCarMetadataFromName(name(key)), key) << name(key);
  EXPECT_EQ(name(K::IntelectuelGenre), "IntelectuelGenre");
  // A path lists the steps from the outside in: DxO nests the job title in an IPTC table, while
  // ON1 holds its fields one level deep. The last step need not be spelled like the key, as
  // ContactWebsite shows against ContactWebSite.
  EXPECT_EQ(dxoPath(K::JobTitle), (std::vector<std::string>{"IPTC", "JobTitle"}));
  EXPECT_EQ(on1Path(K::ContactWebSite), std::vector<std::string>{"ContactWebsite"});
  // An empty path means XMP gets no property for the flag. The keyword rule below carries it
  // instead.
  EXPECT_TRUE(xmpPath(K::Flag).empty());

  struct Case {
    PhotoStatusFlag flag;
    // Unset stands for a photo without any keyword list, which is not the same input as an empty
    // list.
    std::optional<std::vector<std::string>> keywords;
    std::vector<std::string> expected;
  };
  const std::string rejected(kRejectedFlagKeyword), picked(kPickedFlagKeyword);
  // Every flag keyword already present goes, repeats included, the other keywords keep their
  // order, and the new flag's keyword is added last. So a, rejected, b, rejected with the flag
  // picked gives a, b, picked. The flag none only removes, and a missing list still yields one
  // holding the flag's keyword.
  const Case cases[] = {
      {PhotoStatusFlag::picked, std::vector<std::string>{"a", rejected, "b", rejected}, {"a", "b", picked}},
      {PhotoStatusFlag::none, std::vector<std::string>{"a", rejected, "b", picked}, {"a", "b"}},
      {PhotoStatusFlag::rejected, std::nullopt, {rejected}},
  };
  for (const auto& c : cases) EXPECT_EQ(replacingFlagKeyword(c.flag, c.keywords), c.expected);
}

TEST(SideCarModel, TheIPTCRecordOfAVersionSplitsKeywordsIntoTheirLevels) {
  tests::TemporaryFolder folder;
  testing::buildSideCarKindsTree(folder.path());
  auto dxo = makeSideCarDefinition((folder.path() / "dxo" / "IMG_3.jpg.dop").string(),
                                   (folder.path() / "dxo" / "IMG_3.jpg").string());
  ASSERT_TRUE(dxo);
  const auto versions = dxo->getVersions();
  ASSERT_EQ(versions.size(), 1u);
  const IPTC iptc = iptcFromSideCarVersion(versions.front());
  // The catalog test below reads this photo's keywords as Places|France|Paris and
  // Places|France|Lyon. Split at the bars they give six levels; the repeated Places and France are
  // kept once, in the order first met, which leaves four.
  EXPECT_EQ(iptc.content.keywords, (std::vector<std::string>{"Places", "France", "Paris", "Lyon"}));
  // DxO has no place of its own for the copyright address: the walk ends at a table.
  EXPECT_FALSE(iptc.copyright.copyrightInfoUrl);
  // This accessor gives text even for a number; the version read through the catalog gives the
  // same rating as the integer 5.
  EXPECT_EQ(versions.front().getStringValue(K::Rating), "5");
  EXPECT_FALSE(versions.front().getStringValue(K::Favorite));

  // A key an ON1 photo does not hold is unset, so the file's own value is not hidden by an empty one.
  testing::writeText(folder.path() / "bare" / "x.on1", R"({"photos":{"P":{"name":"x.jpg","type":2,"metadata":{}}}})");
  auto on1 =
      makeSideCarDefinition((folder.path() / "bare" / "x.on1").string(), (folder.path() / "bare" / "x.jpg").string());
  ASSERT_TRUE(on1);
  // at() throws when the image was given no version, so a photo that is not matched to x.jpg fails
  // here instead of reading past an empty list.
  const IPTC bare = iptcFromSideCarVersion(on1->getVersions().at(0));
  EXPECT_EQ(bare.status.title, std::nullopt);
  // The credit line and the genre are optional lists. One that holds an empty list would count as
  // set and fail here.
  EXPECT_EQ(bare.status.creditLine, std::nullopt);
  EXPECT_EQ(bare.image.intellectualGenre, std::nullopt);
}

// The IPTC fields of the record with the key each is asked through.
std::vector<std::pair<K, std::optional<std::string>>> iptcFields(const IPTC& iptc) {
  // Reduces a list field to one text so that it fits the same table as the plain fields. An unset
  // list and an empty one both come out as unset, so tests that care about the difference, or
  // about later items, must look at the record itself.
  const auto first = [](const IPTC::Texts& texts) -> std::optional<std::string> {
    if (!texts || texts->empty()) return std::nullopt;
    return texts->front();
  };
  // The texts are copied, so the table does not depend on the record's lifetime. Keywords and the
  // date created are not in it; the catalog test compares them separately.
  return {
      {K::ContactCreator, first(iptc.contact.creator)},
      {K::Title, iptc.status.title},
      {K::Copyright, iptc.copyright.copyright},
      {K::Description, iptc.content.description},
      {K::UsageTerms, iptc.copyright.usageTerms},
      {K::CopyrightInfoUrl, iptc.copyright.copyrightInfoUrl},
      {K::Headline, iptc.content.headline},
      {K::JobIdentifier, iptc.status.jobIdentifier},
      {K::Instructions, iptc.status.instructions},
      {K::CreditLine, first(iptc.status.creditLine)},
      {K::Source, iptc.status.source},
      {K::DescriptionWriter, first(iptc.content.descriptionWriter)},
      {K::JobTitle, iptc.contact.jobTitle},
      {K::ImageCity, iptc.image.city},
      {K::ImageState, iptc.image.stateProvince},
      {K::ImageCountry, iptc.image.country},
      {K::IntelectuelGenre, first(iptc.image.intellectualGenre)},
      {K::ImageLocation, iptc.image.location},
      {K::ImageCountryCode, iptc.image.countryIsoCode},
      {K::ContactCity, iptc.contact.city},
      {K::ContactState, iptc.contact.stateProvince},
      {K::ContactPostalCode, iptc.contact.postalCode},
      {K::ContactCountry, iptc.contact.country},
      {K::ContactPhone, iptc.contact.phone},
      {K::ContactEmail, iptc.contact.email},
      {K::ContactWebSite, iptc.contact.website},
      {K::Category, iptc.content.category},
      {K::SupplementalCategories, first(iptc.content.otherCategories)},
      {K::Scene, first(iptc.image.iptcScene)},
      {K::SubjectCode, first(iptc.content.subjectCode)},
      {K::ContactAddress, iptc.contact.address},
  };
}

std::map<std::string, VersionDefinitionPtr> versionsByFile(FinderCatalogHelper& reader) {
  std::map<std::string, VersionDefinitionPtr> byFile;
  for (const auto& master : reader.masters(nullptr)) {
    const auto versions = reader.versions(*master);
    // A master without versions gets no entry, which the count in the test then reveals. The key
    // is the bare file name, so two photos of the same name in different subfolders would leave
    // only the later one.
    if (versions && !versions->empty()) byFile[*master->fileName()] = versions->front();
  }
  return byFile;
}

TEST(SideCarModel, ATreeOfEveryKindReadsBackEveryIPTCKeyAndItsEdits) {
  tests::TemporaryFolder folder;
  testing::buildSideCarKindsTree(folder.path());
  auto reader = FinderCatalogHelper::make(folder.path().string(), {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  auto versions = versionsByFile(*reader);
  // One photo per sidecar kind, and the six photos whose metadata exiftool wrote.
  ASSERT_EQ(versions.size(), 10u);

  struct Case {
    std::string file, kind;
    int rating;
    PhotoColorTag label;
    PhotoStatusFlag flag;
    std::vector<std::string> keywords;
    // Keys for which this kind of sidecar has no place. They must come back unset, so a text that
    // strays in from elsewhere fails as well.
    std::vector<K> withoutPlace;
  };
  const Case cases[] = {
      {"Kyōto.jpg", "xmp", 4, PhotoColorTag::blue, PhotoStatusFlag::none, {"Places|Japan|Kyōto", "Temples"}, {}},
      {"IMG_3.jpg",
       "dxo",
       5,
       PhotoColorTag::red,
       PhotoStatusFlag::picked,
       {"Places|France|Paris", "Places|France|Lyon"},
       {K::CopyrightInfoUrl, K::Category, K::SupplementalCategories, K::Scene, K::SubjectCode, K::ContactAddress}},
      {"IMG_4.jpg",
       "on1",
       3,
       PhotoColorTag::yellow,
       PhotoStatusFlag::rejected,
       {"Family|Kids"},
       {K::Category, K::SupplementalCategories, K::Scene, K::SubjectCode, K::ContactAddress}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Checked first because operator[] on the next line would insert a null version for a missing
    // name, and the line after would dereference it.
    ASSERT_TRUE(versions.count(c.file));
    const auto& version = versions[c.file];
    // The cast gives null for any other metadata class, which the assertion catches. The raw
    // pointer owns nothing and is valid only while another owner holds the metadata.
    const auto* metadata = dynamic_cast<const FinderFileMetadata*>(version->metadata().get());
    ASSERT_TRUE(metadata && metadata->iptc);
    for (const auto& [key, value] : iptcFields(*metadata->iptc)) {
      const bool hasPlace = std::find(c.withoutPlace.begin(), c.withoutPlace.end(), key) == c.withoutPlace.end();
      if (hasPlace) {
        // An unset optional never equals a text, so a field that was not read fails here without a
        // check of its own.
        EXPECT_EQ(value, testing::sideCarKindsText(c.kind, std::string(name(key)))) << name(key);
      } else {
        EXPECT_FALSE(value) << name(key);
      }
    }
    // A bag keeps every item, not only the first the table compares.
    if (c.kind == "xmp") {
      EXPECT_EQ(metadata->iptc->content.otherCategories,
                (std::vector<std::string>{testing::sideCarKindsText("xmp", "SupplementalCategories"), "Festivals"}));
    }
    // The same texts asked through the general accessors, which must agree with the IPTC record
    // compared above.
    EXPECT_EQ(metadata->title(), testing::sideCarKindsText(c.kind, "Title"));
    EXPECT_EQ(metadata->caption(), testing::sideCarKindsText(c.kind, "Description"));
    EXPECT_EQ(version->metadata()->starRating(), c.rating);
    EXPECT_EQ(version->colorTag(), c.label);
    EXPECT_EQ(version->flagStatus(), c.flag);
    // Here each keyword stays a whole path joined by bars, unlike the separate levels in the IPTC
    // record.
    EXPECT_EQ(metadata->keywords, c.keywords);
    EXPECT_EQ(version->versionName(), c.file);
  }

  // exiftool's sidecar: two creators, its position and the exposure the file itself lacks.
  const auto* kyoto = dynamic_cast<const FinderFileMetadata*>(versions["Kyōto.jpg"]->metadata().get());
  // The field table saw only the first creator; this accessor joins the whole list with a comma
  // and a space.
  EXPECT_EQ(kyoto->creator(), testing::sideCarKindsText("xmp", "ContactCreator") + ", Second Creator");
  ASSERT_TRUE(kyoto->exif && kyoto->exif->gps.signedLatitude());
  EXPECT_NEAR(*kyoto->exif->gps.signedLatitude(), 35.01, 1e-9);
  EXPECT_NEAR(*kyoto->exif->gps.signedLongitude(), 135.77, 1e-9);
  EXPECT_EQ(kyoto->exif->exposure.aperture, 5.6);
  ASSERT_TRUE(kyoto->exif->originalDate());
  EXPECT_FALSE(versions["Kyōto.jpg"]->adjustments()) << "no camera-raw settings, no edits";

  // ON1's position text.
  const auto* on1 = dynamic_cast<const FinderFileMetadata*>(versions["IMG_4.jpg"]->metadata().get());
  ASSERT_TRUE(on1->exif && on1->exif->gps.signedLatitude());
  // The position is 48 degrees, 51 minutes and 24.12 seconds: 24.12 / 60 is 0.402 minutes, 51.402
  // / 60 is 0.8567 degrees, so 48.8567 is expected, positive for north.
  EXPECT_NEAR(*on1->exif->gps.signedLatitude(), 48 + (51 + 24.12 / 60) / 60, 1e-9);

  // The scan's IPTC day is its date created, not the scan's time nor its later edit's.
  const auto* scan = dynamic_cast<const FinderFileMetadata*>(versions["Nazare_1965.jpg"]->metadata().get());
  ASSERT_TRUE(scan && scan->iptc && scan->iptc->image.dateCreated);
  // A day given without a time reads as midnight. The capture date checked next stays in 2019, so
  // neither date overwrites the other.
  EXPECT_EQ(wallClockText(*scan->iptc->image.dateCreated, std::nullopt, false), "1965-07-04T00:00:00");
  ASSERT_TRUE(scan->exif && scan->exif->captureDate());
  EXPECT_EQ(wallClockText(*scan->exif->captureDate(), std::nullopt, false), "2019-03-02T10:00:00");

  // Lightroom's sidecar: its develop settings are the version's edits, its reject marker the flag.
  const auto& lightroom = versions["IMG_2.jpg"];
  EXPECT_EQ(lightroom->flagStatus(), PhotoStatusFlag::rejected);
  EXPECT_EQ(lightroom->metadata()->starRating(), 2);
  EXPECT_EQ(lightroom->colorTag(), PhotoColorTag::green);
  const auto* lightroomMetadata = dynamic_cast<const FinderFileMetadata*>(lightroom->metadata().get());
  // Comparing the full list also shows that the reject marker does not appear among the keywords.
  EXPECT_EQ(lightroomMetadata->keywords, std::vector<std::string>{"Harbour"});
  const auto stack = lightroom->adjustments();
  ASSERT_TRUE(stack);
  const auto develop = stack->developAdjustment();
  ASSERT_TRUE(develop);
  struct Value {
    const char* name;
    // Both sides are optional, so a setting that was not read fails instead of passing for zero.
    std::optional<double> actual, expected;
  };
  const Value values[] = {
      {"exposure", develop->light.exposure, 0.5},
      {"contrast", develop->light.contrast, 12},
      {"highlights", develop->light.highlights, -30},
      {"shadows", develop->light.shadows, 25},
      {"whites", develop->light.whites, 5},
      {"blacks", develop->light.blacks, -7},
      {"texture", develop->effects.texture, 10},
      {"clarity", develop->effects.clarity, 15},
      {"vibrance", develop->color.vibrance, 20},
      {"saturation", develop->color.saturation, -5},
      {"temperature", develop->color.wb.temperature(), 5600},
      // Camera Raw's "+8" of ±150 on the neutral scale of ±100, as a catalog's tint reads.
      {"tint", develop->color.wb.tint(), 8 * 100.0 / 150.0},
  };
  // The comparison is exact, without a tolerance. The expected tint, 8 * 100 / 150 or about 5.33,
  // is therefore written as a calculation, since a rounded decimal would not be equal.
  for (const auto& v : values) EXPECT_EQ(v.actual, v.expected) << v.name;
  EXPECT_EQ(develop->color.wb.whiteBalance, WhiteBalance::custom);
  ASSERT_TRUE(develop->curves.rgbCurve);
  EXPECT_EQ(develop->curves.rgbCurve->size(), 3u);
  const auto crop = stack->cropAdjustment();
  ASSERT_TRUE(crop && crop->isEnabled);
  // Straightened, the crop is placed on the file's pixels (16 x 12) in the bounding box of the
  // turned image, where Lightroom's reader places the same edges.
  EXPECT_EQ(crop->originalSize, (core::CGSize{16, 12}));
  // Turned by 2.25 degrees, a 16 x 12 image needs a box of about 16.5 x 12.6. Within that box the
  // crop runs from 4 to 12 across and from 2 to 12 down, hence the size 8 x 10.
  EXPECT_EQ(crop->origin, (core::CGPoint{4, 2}));
  EXPECT_EQ(crop->newSize, (core::CGSize{8, 10}));
  // The crop's angle straightens the image the other way.
  const auto straighten = stack->straightenAdjustment();
  ASSERT_TRUE(straighten && straighten->isEnabled);
  EXPECT_DOUBLE_EQ(straighten->rotation, 2.25);
  EXPECT_FALSE(lightroom->fullSizePreviewPath()) << "an edited version does not look like its file";
}

// The merge of a sidecar's record over the file's own values.
TEST(SideCarModel, ASidecarRecordIsMergedOverTheFilesValues) {
  tests::TemporaryFolder folder;
  const fs::path image = folder.path() / "IMG_9.jpg";
  // The image has a date and an orientation of its own (6, which EXIF calls right-top), so the
  // checks below can tell a value of the file from one of the sidecar. It is written once and
  // shared by all cases.
  testing::writeBytes(image, testing::datedJpeg("2020:01:02 03:04:05", 6));
  struct Case {
    std::string label;
    std::string description;  // inside the rdf:Description start tag
    std::string body;
    PhotoColorTag expectedLabel;
    // Whether the record's original date field is set, which depends on the sidecar stating a
    // date. The file's own date does not fill it, as the first case shows.
    bool keepsOriginalDate;
  };
  // Label names count with a capital letter (Purple) and without (red); a missing label gives the
  // clear tag.
  const Case cases[] = {
      {"no label, no date", "xmp:Rating='1'", "", PhotoColorTag::clear, false},
      {"a label and a date with offset", "xmp:Label='Purple'",
       "<exif:DateTimeOriginal>2021-05-06T07:08:09.100+02:00</exif:DateTimeOriginal>", PhotoColorTag::purple, true},
      // XMP dates leave out what they do not know; exiftool and this system's writers write none.
      {"a date without milliseconds", "xmp:Label='red'",
       "<exif:DateTimeOriginal>2021-05-06T07:08:09+02:00</exif:DateTimeOriginal>", PhotoColorTag::red, true},
      {"a date without milliseconds and offset", "xmp:Label='red'",
       "<exif:DateTimeOriginal>2021-05-06T07:08:09</exif:DateTimeOriginal>", PhotoColorTag::red, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::writeText(folder.path() / "IMG_9.xmp",
                       "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='XMP Core 6.0'><rdf:RDF "
                       "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                       "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:exif='http://ns.adobe.com/exif/1.0/' " +
                           c.description + ">" + c.body + "</rdf:Description></rdf:RDF></x:xmpmeta>");
    auto file = FinderFile::fromFileSystem(image.string(), FinderFile::FileType::file, std::nullopt);
    ASSERT_TRUE(file);
    FinderMasterDefinition master(*file, image.string(), ImageType::JPG, {(folder.path() / "IMG_9.xmp").string()});
    // The master reads the file's properties before the version is built from it, because the
    // version's metadata combines them with the sidecar's values.
    master.readIOProperties(true);
    auto values = readXMPSideCar((folder.path() / "IMG_9.xmp").string());
    ASSERT_TRUE(values);
    FinderVersionDefinition version(master, *values, SideCarType::xmp, (folder.path() / "IMG_9.xmp").string());
    const auto* metadata = dynamic_cast<const FinderFileMetadata*>(version.metadata().get());
    ASSERT_TRUE(metadata && metadata->exif);
    EXPECT_EQ(version.colorTag(), c.expectedLabel);
    EXPECT_EQ(metadata->exif->_originalDate.has_value(), c.keepsOriginalDate);
    // The file's capture date stays the version's.
    EXPECT_TRUE(metadata->exif->captureDate());
    // XMP has no place for the orientation: the record's is none, the file's own field stays.
    EXPECT_FALSE(metadata->exif->image.orientation);
    EXPECT_EQ(metadata->orientation, EXIF::EXIFOrientation::RightTop);
    EXPECT_EQ(metadata->keywords, std::vector<std::string>{}) << "the sidecar's keywords, even none";
  }
}

}  // namespace
}  // namespace tremoline::kit
