// The people of a source arrive as keywords below the writer's faces keyword, on the photos that
// show them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/folders/finder_catalog_helper.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// A sidecar as exiftool writes it: the person tagged on the photo and one named face region.
std::string sidecarWithRegion(const std::string& person) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Image::ExifTool 12.76\">\n"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\" "
         "xmlns:mwg-rs=\"http://www.metadataworkinggroup.com/schemas/regions/\" "
         "xmlns:stArea=\"http://ns.adobe.com/xmp/sType/Area#\" "
         "xmlns:stDim=\"http://ns.adobe.com/xap/1.0/sType/Dimensions#\">\n"
         "<dc:subject><rdf:Bag><rdf:li>" +
         person +
         "</rdf:li></rdf:Bag></dc:subject>\n"
         "<Iptc4xmpExt:PersonInImage><rdf:Bag><rdf:li>" +
         person +
         "</rdf:li></rdf:Bag></Iptc4xmpExt:PersonInImage>\n"
         "<mwg-rs:Regions rdf:parseType=\"Resource\">\n"
         "<mwg-rs:AppliedToDimensions stDim:w=\"64\" stDim:h=\"48\" stDim:unit=\"pixel\"/>\n"
         "<mwg-rs:RegionList><rdf:Bag><rdf:li rdf:parseType=\"Resource\">\n"
         "<mwg-rs:Area stArea:x=\"0.2\" stArea:y=\"0.4\" stArea:w=\"0.2\" stArea:h=\"0.4\" "
         "stArea:unit=\"normalized\"/>\n"
         "<mwg-rs:Name>" +
         person +
         "</mwg-rs:Name><mwg-rs:Type>Face</mwg-rs:Type>\n"
         "</rdf:li></rdf:Bag></mwg-rs:RegionList>\n</mwg-rs:Regions>\n</rdf:Description>\n</rdf:RDF>\n"
         "</x:xmpmeta>\n";
}

// A folder tree's face regions name their people as Aperture's and Photos' faces do: the photo
// showing a face carries its person's keyword below the faces keyword, not only the keyword of its
// own name.
TEST(CaptureOnePeople, AFolderTreesFaceRegionTagsItsPhotoWithThePersonBelowTheFacesKeyword) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Users" / "mika" / "Pictures";
  fs::create_directories(photos);
  const std::string person = "J\xC3\xBCrgen";
  tremoline::testing::writeBytes(photos / "B\xC3\xA4ume.jpg",
                                 tremoline::testing::datedJpeg("2020:08:15 17:30:00", std::nullopt, 64, 48));
  std::ofstream(photos / "B\xC3\xA4ume.xmp") << sidecarWithRegion(person);

  CaptureOneCatalogCreatorOptions options("Faces", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(FinderCatalogHelper::make(photos.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);

  core::db::Database db(*outcome.catalogPath);
  // The person's keyword the writer files below its faces keyword.
  const auto facesKeyword = db.fetchValue<std::string>(
      "SELECT p.ZNAME FROM ZKEYWORD k JOIN ZKEYWORD p ON p.Z_PK = k.ZPARENT WHERE k.ZNAME = ?", {person});
  ASSERT_TRUE(facesKeyword) << "no keyword of the person below another";
  const auto text = db.fetchValue<std::string>(
      "SELECT m.ZCONTENT_KEYWORDS FROM ZVARIANTMETADATA m JOIN ZVARIANTLAYER l ON l.ZMETADATA = m.Z_PK "
      "JOIN ZVARIANT v ON v.Z_PK = l.ZVARIANT LIMIT 1");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(*facesKeyword + "|" + person + "||"), std::string::npos) << *text;
}

}  // namespace
}  // namespace tremoline::kit
