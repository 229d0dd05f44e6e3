/*
 * Checks both directions of XMP handling: text parsed into an XMPFile and mapped on to EXIF and
 * IPTC values, and a MetaContainer written out as a packet. The reading tests build packets in
 * memory, mostly through the sidecar helper, open them with XMPFile::fromData and query the result
 * by name, by path or through exifFromXMP and iptcFromXMP. The packet tests fill a container, look
 * for exact text in what buildXMPString returns, and several parse that text again to compare
 * values. Tests that touch the disk work in a TempFolder, and the date tests change the time zone
 * of the process, so they put it back before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unicode/timezone.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "kit/metadata/meta_container.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/xmp_descriptions_detail.h"
#include "kit/metadata/xmp_file.h"
#include "kit/metadata/xmp_metadata.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "support/file_size_limit.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/scoped_time_zone.h"

namespace tremoline::kit {
namespace {

// Pastes its arguments in without escaping. The description text lands inside the start tag of
// rdf:Description, so it has to be attributes or xmlns declarations, while body becomes that
// element's content. Prefixes such as xmp and exif are not declared here; tests that use them
// without declaring them rely on the reader taking the usual prefixes at face value.
std::string sidecar(const std::string& toolkit, const std::string& description, const std::string& body = "") {
  return "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"" + toolkit +
         "\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" " +
         description + ">" + body + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// Owns a fresh directory for one test and removes it with everything inside on destruction. The
// object has to outlive each use of a path obtained from file().
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string, and it returns a pointer into that same buffer. Assigning it to path_ copies the
    // text before pattern goes out of scope.
    std::string pattern = (std::filesystem::temp_directory_path() / "metadata-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  // Only joins the names and creates nothing, so a caller can also ask for a path whose parent
  // directory does not exist, as the failing write in SidecarTemplateAndRoundTrip does.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST(XMPFileTest, OpeningNeedsAnXMPRoot) {
  // Many tools leave out the toolkit attribute: an x:xmpmeta over rdf:RDF is enough.
  const std::string withoutToolkit =
      "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>\n<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n <rdf:Description rdf:about=''\n"
      "  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n  <xmp:Rating>3</xmp:Rating>\n </rdf:Description>\n"
      "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
  // A packet without a toolkit attribute opens like any other; just its version stays unknown, and
  // the rating written as an element is still readable.
  auto bare = XMPFile::fromData(withoutToolkit);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->xmpVersion(), XMPFileVersion::unknow);
  EXPECT_EQ(bare->value("xmp:Rating"), "3");
  // This and the next line take the two requirements apart: the first has the right root but no
  // rdf:RDF, the second has rdf:RDF under a wrong root. Either one missing is enough to refuse the
  // document.
  EXPECT_FALSE(XMPFile::fromData(std::string("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"))) << "no rdf:RDF";
  EXPECT_FALSE(XMPFile::fromData(std::string("<html><rdf:RDF/></html>"))) << "another document";
  EXPECT_FALSE(XMPFile::fromData(std::string("not xml")));
  EXPECT_FALSE(XMPFile::fromData(std::string()));
  // A file that cannot be opened gives the same empty result as bad data, not an exception.
  EXPECT_FALSE(XMPFile::fromFile("/nonexistent/file.xmp"));
  // The version is taken from the number inside a longer toolkit text: "Adobe XMP Core 5.5-c014"
  // counts as 5.5 in spite of its build suffix.
  auto file = XMPFile::fromData(sidecar("Adobe XMP Core 5.5-c014", "xmp:Rating=\"3\""));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->xmpVersion(), XMPFileVersion::coreV5_5);
  EXPECT_EQ(file->value("xmp:Rating"), "3");
  // Deep nesting is refused rather than recursed into.
  std::string deep;
  // As many end tags as start tags are added, so the body is well-formed and the depth of 400 is
  // what sets it apart from the packets that open.
  for (int i = 0; i < 400; ++i) deep += "<a>";
  for (int i = 0; i < 400; ++i) deep += "</a>";
  EXPECT_FALSE(XMPFile::fromData(sidecar("XMP Core 6.0", "", deep)));
}

// Face regions as exiftool writes them (fields as elements) and as Lightroom does (attributes in
// an rdf:Description); what is no named face inside the image is left out.
TEST(XMPFileTest, NamedFaceRegionsInEitherForm) {
  // Four regions, of which one may survive. The second is centred at x 0.95 with width 0.2, so it
  // reaches from 0.85 to 1.05 and leaves the image; the third has the type Pet; the fourth has
  // "nan" as its height, which must not slip through range checks that a NaN would compare false
  // against.
  const std::string exiftool =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:mwg-rs='http://www.metadataworkinggroup.com/schemas/regions/'"
      " xmlns:stArea='http://ns.adobe.com/xmp/sType/Area#' xmlns:stDim='http://ns.adobe.com/xap/1.0/sType/Dimensions#'>"
      "<mwg-rs:Regions rdf:parseType='Resource'>"
      "<mwg-rs:AppliedToDimensions rdf:parseType='Resource'><stDim:h>48</stDim:h><stDim:w>64</stDim:w>"
      "</mwg-rs:AppliedToDimensions><mwg-rs:RegionList><rdf:Bag>"
      "<rdf:li rdf:parseType='Resource'><mwg-rs:Area rdf:parseType='Resource'><stArea:h>0.3</stArea:h>"
      "<stArea:unit>normalized</stArea:unit><stArea:w>0.2</stArea:w><stArea:x>0.5</stArea:x><stArea:y>0.4</stArea:y>"
      "</mwg-rs:Area><mwg-rs:Name>Ana</mwg-rs:Name><mwg-rs:Type>Face</mwg-rs:Type></rdf:li>"
      "<rdf:li rdf:parseType='Resource'><mwg-rs:Area rdf:parseType='Resource'><stArea:h>0.3</stArea:h>"
      "<stArea:w>0.2</stArea:w><stArea:x>0.95</stArea:x><stArea:y>0.4</stArea:y></mwg-rs:Area>"
      "<mwg-rs:Name>Outside</mwg-rs:Name></rdf:li>"
      "<rdf:li rdf:parseType='Resource'><mwg-rs:Area rdf:parseType='Resource'><stArea:h>0.1</stArea:h>"
      "<stArea:w>0.1</stArea:w><stArea:x>0.5</stArea:x><stArea:y>0.5</stArea:y></mwg-rs:Area>"
      "<mwg-rs:Name>Rex</mwg-rs:Name><mwg-rs:Type>Pet</mwg-rs:Type></rdf:li>"
      "<rdf:li rdf:parseType='Resource'><mwg-rs:Area rdf:parseType='Resource'><stArea:h>nan</stArea:h>"
      "<stArea:w>0.1</stArea:w><stArea:x>0.5</stArea:x><stArea:y>0.5</stArea:y></mwg-rs:Area>"
      "<mwg-rs:Name>Broken</mwg-rs:Name></rdf:li>"
      "</rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions></rdf:Description></rdf:RDF></x:xmpmeta>";
  // The first region repeats the values of the packet above in attribute form. The second is a
  // well-placed face, but it carries no name, and that alone drops it.
  const std::string lightroom =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Adobe XMP Core 7.0'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:mwg-rs='http://www.metadataworkinggroup.com/schemas/regions/'"
      " xmlns:stArea='http://ns.adobe.com/xmp/sType/Area#'><mwg-rs:Regions rdf:parseType='Resource'>"
      "<mwg-rs:RegionList><rdf:Bag><rdf:li><rdf:Description mwg-rs:Name='Ana' mwg-rs:Type='Face'>"
      "<mwg-rs:Area stArea:x='0.5' stArea:y='0.4' stArea:w='0.2' stArea:h='0.3' stArea:unit='normalized'/>"
      "</rdf:Description></rdf:li><rdf:li><rdf:Description mwg-rs:Type='Face'>"
      "<mwg-rs:Area stArea:x='0.2' stArea:y='0.2' stArea:w='0.1' stArea:h='0.1' stArea:unit='normalized'/>"
      "</rdf:Description></rdf:li></rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions></rdf:Description></rdf:RDF>"
      "</x:xmpmeta>";
  // Both spellings must give the same single region, so one set of expectations serves for the two
  // packets.
  for (const auto* text : {&exiftool, &lightroom}) {
    auto file = XMPFile::fromData(*text);
    ASSERT_TRUE(file);
    const auto regions = file->faceRegions();
    ASSERT_EQ(regions.size(), 1u) << *text;
    EXPECT_EQ(regions[0].name, "Ana");
    // The file stores the centre of the area and faceRegions gives the left edge: 0.5 - 0.2 / 2 =
    // 0.4. The vertical value is turned over as well, since the file counts from the top and the
    // result from the bottom.
    EXPECT_NEAR(regions[0].x, 0.4, 1e-12);
    EXPECT_NEAR(regions[0].y, 0.45, 1e-12) << "from the bottom: 1 - (0.4 + 0.15)";
    EXPECT_NEAR(regions[0].width, 0.2, 1e-12);
    EXPECT_NEAR(regions[0].height, 0.3, 1e-12);
  }
  // A document without regions gives an empty list, so callers need no separate check for their
  // absence.
  EXPECT_TRUE(XMPFile::fromData(sidecar("XMP Core 6.0", "xmp:Rating='1'"))->faceRegions().empty());
}

// Windows Photo Gallery tags people in Microsoft's own regions: a rectangle "x, y, w, h" from the
// top left and the person's display name. Where a file holds both kinds, the MWG regions stand.
TEST(XMPFileTest, WindowsPeopleTagsAreFaceRegions) {
  // Builds a packet with four tagged rectangles. The first is complete, the second has no name,
  // the third runs from 0.95 to 1.15 and so past the right edge, and the fourth has two numbers
  // where four are needed. The extra text goes in after the closing tag of that description, so it
  // has to be a whole rdf:Description of its own.
  const auto packet = [](const std::string& extra) {
    return "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
           "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
           "<rdf:Description rdf:about='uuid:faf5bdd5-ba3d-11da-ad31-d33d75182f1b'"
           " xmlns:MP='http://ns.microsoft.com/photo/1.2/'>"
           "<MP:RegionInfo><rdf:Description xmlns:MPRI='http://ns.microsoft.com/photo/1.2/t/RegionInfo#'>"
           "<MPRI:Regions><rdf:Bag xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:li><rdf:Description xmlns:MPReg='http://ns.microsoft.com/photo/1.2/t/Region#'>"
           "<MPReg:Rectangle>0.3, 0.25, 0.2, 0.3</MPReg:Rectangle>"
           "<MPReg:PersonDisplayName>Zoë Müller</MPReg:PersonDisplayName></rdf:Description></rdf:li>"
           "<rdf:li><rdf:Description xmlns:MPReg='http://ns.microsoft.com/photo/1.2/t/Region#'>"
           "<MPReg:Rectangle>0.6, 0.1, 0.1, 0.1</MPReg:Rectangle></rdf:Description></rdf:li>"
           "<rdf:li><rdf:Description xmlns:MPReg='http://ns.microsoft.com/photo/1.2/t/Region#'>"
           "<MPReg:Rectangle>0.95, 0.1, 0.2, 0.1</MPReg:Rectangle>"
           "<MPReg:PersonDisplayName>Outside</MPReg:PersonDisplayName></rdf:Description></rdf:li>"
           "<rdf:li><rdf:Description xmlns:MPReg='http://ns.microsoft.com/photo/1.2/t/Region#'>"
           "<MPReg:Rectangle>0.1, 0.1</MPReg:Rectangle>"
           "<MPReg:PersonDisplayName>Short</MPReg:PersonDisplayName></rdf:Description></rdf:li>"
           "</rdf:Bag></MPRI:Regions></rdf:Description></MP:RegionInfo></rdf:Description>" +
           extra + "</rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>";
  };
  auto windows = XMPFile::fromData(packet(""));
  ASSERT_TRUE(windows);
  const auto regions = windows->faceRegions();
  // One region is left out of four: a missing name, a rectangle outside the image and a short
  // rectangle each cost just their own entry, not the whole list.
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].name, "Zoë Müller");
  // The rectangle already starts at its left edge, so x passes through unchanged; taking off half
  // the width, as is right for the MWG form, would put it at 0.2.
  EXPECT_NEAR(regions[0].x, 0.3, 1e-12);
  EXPECT_NEAR(regions[0].y, 0.45, 1e-12) << "from the bottom: 1 - (0.25 + 0.3)";
  EXPECT_NEAR(regions[0].width, 0.2, 1e-12);
  EXPECT_NEAR(regions[0].height, 0.3, 1e-12);

  // The added MWG area describes the same box in the other convention: centre 0.4 with width 0.2
  // starts at 0.3, and centre 0.4 from the top with height 0.3 ends at 0.55, which is 0.45 from
  // the bottom.
  auto both = XMPFile::fromData(
      packet("<rdf:Description rdf:about='' xmlns:mwg-rs='http://www.metadataworkinggroup.com/schemas/regions/'"
             " xmlns:stArea='http://ns.adobe.com/xmp/sType/Area#'><mwg-rs:Regions rdf:parseType='Resource'>"
             "<mwg-rs:RegionList><rdf:Bag><rdf:li rdf:parseType='Resource'><mwg-rs:Area rdf:parseType='Resource'>"
             "<stArea:x>0.4</stArea:x><stArea:y>0.4</stArea:y><stArea:w>0.2</stArea:w><stArea:h>0.3</stArea:h>"
             "<stArea:unit>normalized</stArea:unit></mwg-rs:Area><mwg-rs:Name>Zoë Müller</mwg-rs:Name>"
             "<mwg-rs:Type>Face</mwg-rs:Type></rdf:li></rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions>"
             "</rdf:Description>"));
  ASSERT_TRUE(both);
  const auto mwg = both->faceRegions();
  // The count is the point here: joining the two kinds into one list would report the same face
  // twice.
  ASSERT_EQ(mwg.size(), 1u);
  EXPECT_NEAR(mwg[0].x, 0.3, 1e-12);
  EXPECT_NEAR(mwg[0].y, 0.45, 1e-12);
}

// exiftool writes one description per schema, with single quotes; other writers bind their own
// prefixes. Properties are found by their namespace, whatever description and prefix hold them.
TEST(XMPFileTest, EveryDescriptionIsReadWithNamespacesMatchedByURI) {
  // Six descriptions, each with its own bindings. The rating sits under ns0, the city under ps,
  // and the usual xmp prefix is bound to a foreign schema that also has a Rating, so a lookup by
  // prefix alone would find 1 where 4 is right.
  const std::string packet =
      "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.76'>\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      " <rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
      "  <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Harbour</rdf:li></rdf:Alt></dc:title>\n"
      "  <dc:subject><rdf:Bag><rdf:li>Boats</rdf:li></rdf:Bag></dc:subject>\n"
      " </rdf:Description>\n"
      " <rdf:Description rdf:about='' xmlns:ns0='http://ns.adobe.com/xap/1.0/'>\n"
      "  <ns0:Rating>4</ns0:Rating>\n"
      "  <ns0:Label>Red</ns0:Label>\n"
      " </rdf:Description>\n"
      " <rdf:Description rdf:about='' xmlns:ps='http://ns.adobe.com/photoshop/1.0/' ps:City='Kyoto'/>\n"
      " <rdf:Description rdf:about='' xmlns:lightroom='http://ns.adobe.com/lightroom/1.0/'>\n"
      "  <lightroom:hierarchicalSubject><rdf:Bag><rdf:li>Places|Japan|Kyoto</rdf:li></rdf:Bag>"
      "</lightroom:hierarchicalSubject>\n"
      " </rdf:Description>\n"
      " <rdf:Description rdf:about='' xmlns:xmp='http://example.com/not-xmp/'>\n"
      "  <xmp:Rating>1</xmp:Rating>\n"
      " </rdf:Description>\n"
      " <rdf:Description rdf:about='' xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/'\n"
      "   crs:Exposure2012='+0.50' crs:Texture='12'/>\n"
      "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
  auto file = XMPFile::fromData(packet);
  ASSERT_TRUE(file);
  struct Case {
    std::vector<std::string> path;
    std::optional<std::string> expected;
  };
  // The paths use the conventional prefixes, although the packet itself binds ns0 and ps to two of
  // those schemas. The last row asks for a property that no description holds and expects an empty
  // optional.
  const Case cases[] = {
      {{"dc:title", "rdf:Alt", "rdf:li"}, "Harbour"},
      {{"xmp:Rating"}, "4"},  // the foreign schema bound to "xmp" does not hide the real one
      {{"xmp:Label"}, "Red"},
      {{"photoshop:City"}, "Kyoto"},
      {{"crs:Exposure2012"}, "+0.50"},
      {{"dc:rights", "rdf:Alt", "rdf:li"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(file->valueAtPath(c.path), c.expected) << c.path.front();
  // The "#lr:" at the start of a path step stands for whatever prefix the document binds to the
  // Lightroom namespace, here "lightroom". currentNamespaceLR tells which one that is.
  EXPECT_EQ(file->valuesAtPath({"#lr:hierarchicalSubject", "rdf:Bag", "rdf:li"}),
            std::vector<std::string>{"Places|Japan|Kyoto"});
  EXPECT_EQ(file->currentNamespaceLR(), "lightroom");
  EXPECT_EQ(file->valuesAtPath({"dc:subject", "rdf:Bag", "rdf:li"}), std::vector<std::string>{"Boats"});

  // Written back, the document is one description that declares what it uses and reads the same.
  const std::string text = file->text(false);
  auto again = XMPFile::fromData(text);
  ASSERT_TRUE(again);
  // The inner find gives the first description and the outer one starts a character later, so npos
  // means that no second description follows. The six that came in have been merged into one.
  EXPECT_EQ(text.find("<rdf:Description", text.find("<rdf:Description") + 1), std::string::npos) << text;
  // One element can bind xmp to a single URI, so the foreign schema has to give way and becomes
  // xmp1. Both ratings survive the merge under different names, as the last three checks show.
  EXPECT_NE(text.find("xmlns:xmp1=\"http://example.com/not-xmp/\""), std::string::npos) << text;
  EXPECT_EQ(again->value("xmp:Rating"), "4");
  EXPECT_EQ(again->value("photoshop:City"), "Kyoto");
  EXPECT_EQ(again->value("xmp1:Rating"), "1");
}

// The merge is skipped for a document it would leave as it is; every other document is merged.
TEST(XMPFileTest, OnlyDocumentsTheMergeLeavesAloneSkipIt) {
  const std::string rdfOpen = "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'";
  // The first argument goes inside the start tag of rdf:RDF, so it is either empty or begins with
  // a blank. The second goes between the tags and may hold no description, one or several.
  const auto packet = [&](const std::string& rdfDeclarations, const std::string& descriptions) {
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Adobe XMP Core 7.0-c000'>\n" + rdfOpen + rdfDeclarations +
           ">\n" + descriptions + "\n</rdf:RDF>\n</x:xmpmeta>";
  };
  const std::string lightroom =
      " <rdf:Description rdf:about='' xmlns:tiff='http://ns.adobe.com/tiff/1.0/'"
      " xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/'"
      " xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#' xmlns:dc='http://purl.org/dc/elements/1.1/'"
      " tiff:Make='Canon' xmp:Rating='3'>\n"
      "  <xmpMM:History><rdf:Seq><rdf:li stEvt:action='saved'/></rdf:Seq></xmpMM:History>\n"
      "  <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Harbour</rdf:li></rdf:Alt></dc:title>\n"
      " </rdf:Description>";
  // One document with the two answers expected for it: whether holdsOneMergedDescription lets the
  // merge be skipped, and whether a full merge alters the text.
  struct Case {
    const char* what;
    std::string text;
    bool skipped;
    // Where the check is stricter than it needs to be, the merge may change nothing.
    bool mergeChanges = !skipped;
  };
  // The skipped rows have at most one description, with known schemas under their usual prefixes
  // and declarations no deeper than the description itself. The other rows break one of these
  // conditions at a time, or bind one schema to two prefixes or one prefix to two schemas, so a
  // failing row names the condition that was lost.
  const Case cases[] = {
      {"as Lightroom writes it", packet("", lightroom), true},
      {"declared on rdf:RDF",
       packet(" xmlns:xmp='http://ns.adobe.com/xap/1.0/'", " <rdf:Description rdf:about='' xmp:Rating='2'/>"), true},
      {"the same binding twice",
       packet(" xmlns:xmp='http://ns.adobe.com/xap/1.0/'",
              " <rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
              " xmp:Rating='2'/>"),
       true},
      {"other schemas under their own prefixes",
       packet("",
              " <rdf:Description rdf:about='' xmlns:lightroom='http://ns.adobe.com/lightroom/1.0/'"
              " xmlns:my='http://example.com/mine/' my:Tag='a'><lightroom:hierarchicalSubject><rdf:Bag>"
              "<rdf:li>A|B</rdf:li></rdf:Bag></lightroom:hierarchicalSubject></rdf:Description>"),
       true},
      {"no description", packet("", ""), true},
      {"two descriptions",
       packet("", lightroom + "\n <rdf:Description rdf:about='' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'"
                              " photoshop:City='Kyoto'/>"),
       false},
      {"a known schema under another prefix",
       packet("", " <rdf:Description rdf:about='' xmlns:ns0='http://ns.adobe.com/xap/1.0/' ns0:Rating='4'/>"), false},
      {"a known prefix bound to another schema",
       packet("", " <rdf:Description rdf:about='' xmlns:xmp='http://example.com/not-xmp/' xmp:Rating='1'/>"), false},
      {"the Lightroom schema under a known prefix",
       packet("", " <rdf:Description rdf:about='' xmlns:dc='http://ns.adobe.com/lightroom/1.0/' dc:x='1'/>"), false},
      {"one schema under two prefixes",
       packet(" xmlns:a='http://example.com/one/'",
              " <rdf:Description rdf:about='' xmlns:b='http://example.com/one/' a:X='1' b:Y='2'/>"),
       false},
      {"a prefix bound again to another schema",
       packet(" xmlns:a='http://example.com/one/'",
              " <rdf:Description rdf:about='' xmlns:a='http://example.com/two/' a:X='1'/>"),
       false, false},
      {"a declaration below the description",
       packet("",
              " <rdf:Description rdf:about=''><foo:Label xmlns:foo='http://ns.adobe.com/xap/1.0/'>Red"
              "</foo:Label></rdf:Description>"),
       false},
  };
  // Whitespace between elements is kept as text nodes, so a merge that disturbs the layout also
  // shows up as a change. The document is returned through a pointer because pugi::xml_document
  // cannot be copied.
  const auto parsed = [](const std::string& text) {
    auto document = std::make_unique<pugi::xml_document>();
    EXPECT_TRUE(document->load_string(text.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
    return document;
  };
  // Documents are compared by their serialized text, which covers attribute order, declarations
  // and whitespace in one comparison.
  const auto saved = [](const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out);
    return out.str();
  };
  for (const auto& c : cases) {
    const auto document = parsed(c.text);
    // This parse is the untouched baseline for the comparisons below. The merges edit their
    // document in place, so merged and quick are each parsed anew from the same text.
    EXPECT_EQ(xmp_detail::holdsOneMergedDescription(*document), c.skipped) << c.what;
    auto merged = parsed(c.text);
    xmp_detail::renameAndMergeDescriptions(*merged);
    // Skipping is right only if the merge would have changed nothing, so a row that is skipped
    // while its merge alters the text fails here.
    if (c.mergeChanges) {
      EXPECT_NE(saved(*merged), saved(*document)) << c.what;
    } else {
      EXPECT_EQ(saved(*merged), saved(*document)) << c.what;
    }
    // The merge with its check gives what the whole merge gives.
    auto quick = parsed(c.text);
    // Where the check wrongly skipped a document, this result would stay as parsed and differ from
    // the full merge.
    xmp_detail::mergeDescriptions(*quick);
    EXPECT_EQ(saved(*quick), saved(*merged)) << c.what;
  }
}

TEST(XMPFileTest, WhereNewValuesLand) {
  // The two documents differ in their toolkit version and in whether the description already has a
  // child element. In this one, newer and with no children, a new value is written as an
  // attribute.
  auto attributeStyle = XMPFile::fromData(sidecar("Adobe XMP Core 5.6-c140", ""));
  attributeStyle->setValue("4", "xmp:Rating");
  std::string text = attributeStyle->text(true);
  EXPECT_NE(text.find("xmp:Rating=\"4\""), std::string::npos);

  // Here the new rating becomes an element, while the label that exists as an element is changed
  // where it stands.
  auto elementStyle = XMPFile::fromData(sidecar("Adobe XMP Core 5.5", "", "<xmp:Label>Red</xmp:Label>"));
  elementStyle->setValue("4", "xmp:Rating");
  elementStyle->setValue("Blue", "xmp:Label");
  text = elementStyle->text(false);
  // The line feed and three tabs between the elements pin the order as well as the layout: the
  // label keeps its place and the rating is added after it, indented like a sibling.
  EXPECT_NE(text.find("<xmp:Label>Blue</xmp:Label>\n\t\t\t<xmp:Rating>4</xmp:Rating>"), std::string::npos) << text;
  EXPECT_EQ(label(elementStyle->xmpVersion()), "v5.5");
}

// Of a name given twice the document's first is read, an attribute before an element; a name
// added later is found too.
TEST(XMPFileTest, NamesAreFoundInDocumentOrder) {
  // Each ambiguity appears once: a label as attribute and element, two dc:subject lists and two
  // Nickname elements, all with different texts, so the answer shows which occurrence was read.
  auto file = XMPFile::fromData(sidecar("Adobe XMP Core 7.0-c000", "xmp:Label=\"Green\" xmp:Rating=\"2\"",
                                        "<xmp:Label>Red</xmp:Label><dc:subject><rdf:Bag><rdf:li>one</rdf:li></rdf:Bag>"
                                        "</dc:subject><dc:subject><rdf:Bag><rdf:li>two</rdf:li></rdf:Bag></dc:subject>"
                                        "<xmp:Nickname>first</xmp:Nickname><xmp:Nickname>second</xmp:Nickname>"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->value("xmp:Label"), "Green");
  EXPECT_EQ(file->value("xmp:Nickname"), "first");
  EXPECT_EQ(file->value("xmp:Absent"), std::nullopt);
  // Items of the second dc:subject are not appended to those of the first. A path settles on the
  // first property of that name and reads only inside it.
  EXPECT_EQ(file->valuesAtPath({"dc:subject", "rdf:Bag", "rdf:li"}), std::vector<std::string>{"one"});
  EXPECT_EQ(file->firstItem("dc:subject", "rdf:Bag"), "one");
  // The edits come after several lookups on purpose: anything remembered from those must not hide
  // the changed label or the new title. Reading and writing also have to agree on the occurrence,
  // or the label would still read "Green" or "Red".
  file->setValue("Blue", "xmp:Label");
  file->setValue("label text", "xmp:Title");
  EXPECT_EQ(file->value("xmp:Label"), "Blue");
  EXPECT_EQ(file->value("xmp:Title"), "label text");
  EXPECT_EQ(file->value("xmp:Rating"), "2");
}

TEST(XMPFileTest, LightroomPrefixAndLists) {
  auto file = XMPFile::fromData(sidecar("XMP Core 6.0", "xmlns:lrx=\"http://ns.adobe.com/lightroom/1.0/\"",
                                        "<lrx:hierarchicalSubject><rdf:Bag><rdf:li>A|B</rdf:li><rdf:li>C</rdf:li>"
                                        "</rdf:Bag></lrx:hierarchicalSubject>"
                                        "<dc:subject><rdf:Bag><rdf:li>one</rdf:li><rdf:li>two</rdf:li></rdf:Bag>"
                                        "</dc:subject>"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->currentNamespaceLR(), "lrx");
  EXPECT_EQ(file->valuesAtPath({"#lr:hierarchicalSubject", "rdf:Bag", "rdf:li"}),
            (std::vector<std::string>{"A|B", "C"}));
  // The path has to go down to the items. Stopping at the property finds a container rather than a
  // text, and gives nothing.
  EXPECT_TRUE(file->valuesAtPath({"dc:subject"}).empty());
  // Setting a list replaces it: two items become three, with none of the former left over.
  file->setValuesAtPath({"x", "y", "z"}, {"dc:subject", "rdf:Bag", "rdf:li"});
  EXPECT_EQ(file->valuesAtPath({"dc:subject", "rdf:Bag", "rdf:li"}), (std::vector<std::string>{"x", "y", "z"}));
  // An empty list removes the items but keeps the property and its container, which is why the
  // written text below holds an empty rdf:Bag.
  file->setValuesAtPath({}, {"dc:subject", "rdf:Bag", "rdf:li"});
  EXPECT_TRUE(file->valuesAtPath({"dc:subject", "rdf:Bag", "rdf:li"}).empty());
  // Neither the property nor its bag exists yet, so the missing steps of the path are created on
  // the way.
  file->setValuesAtPath({"new"}, {"photoshop:SupplementalCategories", "rdf:Bag", "rdf:li"});
  EXPECT_EQ(file->valuesAtPath({"photoshop:SupplementalCategories", "rdf:Bag", "rdf:li"}),
            (std::vector<std::string>{"new"}));
  std::string text = file->text(false);
  // The document came in with the prefix lrx, and the written text declares the same namespace
  // under lr.
  EXPECT_NE(text.find("xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\""), std::string::npos);
  EXPECT_NE(text.find("<rdf:Bag />"), std::string::npos);
  // The xpacket instruction that opened the input is not written back: the text starts straight at
  // the root element and ends without a line feed.
  EXPECT_EQ(text.rfind("<x:xmpmeta", 0), 0U);
  EXPECT_NE(text.back(), '\n');
}

TEST(XMPFileTest, SidecarTemplateAndRoundTrip) {
  TempFolder folder;
  auto created = XMPFile::sidecarForImage("/photos/IMG_1.CR3");
  ASSERT_TRUE(created);
  // The extension is stored without its dot and with its case kept.
  EXPECT_EQ(created->value("photoshop:SidecarForExtension"), "CR3");
  // An image without an extension still gets the property, holding an empty text. A missing
  // property would be an empty optional and fail this comparison.
  EXPECT_EQ(XMPFile::sidecarForImage("/photos/noext")->value("photoshop:SidecarForExtension"), "");
  // The text mixes accented letters, markup characters and a line feed, so the reading further
  // down shows that what is escaped on writing is undone on reading.
  created->setValueAtPath("Café « crème » & <thé>\nline", {"dc:title", "rdf:Alt", "rdf:li"});
  created->setValue("5", "xmp:Rating");
  std::string path = folder.file("IMG_1.xmp");
  created->write(path, false);

  auto read = XMPFile::fromFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->valueAtPath({"dc:title", "rdf:Alt", "rdf:li"}), "Café « crème » & <thé>\nline");
  EXPECT_EQ(read->value("xmp:Rating"), "5");
  // The second write goes to a path that already has a file, so this covers replacing a sidecar,
  // not just creating one.
  read->setValue("2", "xmp:Rating");
  read->write(path, false);
  auto again = XMPFile::fromFile(path);
  EXPECT_EQ(again->value("xmp:Rating"), "2");
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // On disk the markup characters are entities and the line feed is the reference &#10;, so the
  // value stays on one physical line.
  EXPECT_NE(text.find("&amp; &lt;thé&gt;&#10;line"), std::string::npos);
  // A write that fails is reported by an exception. The missing directories are not created for
  // the caller.
  EXPECT_THROW(read->write(folder.file("missing/dir/x.xmp"), false), std::system_error);
}

// A sidecar rewritten beside a user's photo (metadata write-back) and stopped midway by a full disk
// or a kill: the old sidecar is whole, its permissions kept, and nothing beside it passes for one.
TEST(XMPFileTest, ARewriteStoppedMidwayKeepsTheOldSidecarAndLeavesNoVisibleFile) {
  // A failed write returns to its caller, which can still tidy up, while a killed run gets no such
  // chance. Both must leave the same old sidecar behind.
  for (const auto stop : {tests::WriteStop::failed, tests::WriteStop::killed}) {
    SCOPED_TRACE(stop == tests::WriteStop::failed ? "the write fails" : "the run is killed");
    TempFolder folder;
    const std::string path = folder.file("IMG_1.xmp");
    auto created = XMPFile::sidecarForImage(folder.file("IMG_1.CR3"));
    ASSERT_TRUE(created);
    created->setValue("3", "xmp:Rating");
    created->write(path, false);
    ::chmod(path.c_str(), 0640);
    // Taken in binary and compared byte for byte later, so even a truncated or partly replaced
    // file is noticed.
    std::ifstream in(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto edited = XMPFile::fromFile(path);
    // 4096 characters in a single value make the new text larger than the 1024 bytes allowed
    // below, so the rewrite cannot complete.
    edited->setValueAtPath(std::string(4096, 'x'), {"dc:description", "rdf:Alt", "rdf:li"});
    const int status = tests::writeWithFileSizeLimit(1024, stop, [&] { edited->write(path, false); });
    // Confirms that the write was stopped in the intended way. Had it gone through, the checks
    // that follow would say nothing about an interruption.
    ASSERT_TRUE(tests::stoppedAs(status, stop)) << status;
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
    // A leftover may remain, since a killed run cannot clean up after itself, but its name has to
    // begin with a dot so that it does not show up as another sidecar.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
      const auto name = entry.path().filename().string();
      if (name != "IMG_1.xmp") {
        EXPECT_EQ(name.front(), '.') << name;
      }
    }
    // The same object writes once more without the limit: neither the earlier failure nor a
    // leftover beside the file may block it.
    edited->write(path, false);
    EXPECT_EQ(XMPFile::fromFile(path)->value("xmp:Rating"), "3");
    // Mode 0640 was set by hand after the first write, so finding it here means the rewrite
    // carried the old permissions over and did not fall back on those of a new file.
    EXPECT_EQ(std::filesystem::status(path).permissions(), static_cast<std::filesystem::perms>(0640));
  }
}

TEST(XMPFileTest, PathValueWithAttribute) {
  auto file = XMPFile::fromData(
      sidecar("XMP Core 6.0", "",
              "<Iptc4xmpCore:CreatorContactInfo Iptc4xmpCore:CiAdrCity=\"Lyon\"><Iptc4xmpCore:CiEmailWork>a@b.c"
              "</Iptc4xmpCore:CiEmailWork></Iptc4xmpCore:CreatorContactInfo>"));
  // A last step that begins with @ is looked up as an attribute of the element before it. When no
  // such attribute exists, a child element of that name answers, as the next line shows, and with
  // neither the result is empty.
  EXPECT_EQ(file->valueAtPath({"Iptc4xmpCore:CreatorContactInfo", "@Iptc4xmpCore:CiAdrCity"}), "Lyon");
  EXPECT_EQ(file->valueAtPath({"Iptc4xmpCore:CreatorContactInfo", "@Iptc4xmpCore:CiEmailWork"}), "a@b.c");
  EXPECT_FALSE(file->valueAtPath({"Iptc4xmpCore:CreatorContactInfo", "@Iptc4xmpCore:CiTelWork"}));
}

// Some tools write a language alternative or a list of one as a plain text, an element or an
// attribute: it is the text all the same, and the container form still wins where a document has it.
TEST(XMPFileTest, PlainTextStandsForAContainer) {
  // The trailing blank matters, because a case appends its attributes directly after this
  // declaration.
  const std::string ns = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" ";
  // For the single texts, nullopt means that nothing was read. Creators and keywords expect an
  // empty list in that case, since iptcFromXMP fills those two even if the document has none.
  struct Case {
    std::string description, body;
    std::optional<std::string> title, caption, rights;
    std::optional<std::vector<std::string>> creators, keywords;
  };
  using Texts = std::vector<std::string>;
  const std::string plainElements =
      "<dc:title>Mont Blanc</dc:title><dc:description>À\nl'aube</dc:description><dc:rights>© Zoë</dc:rights>"
      "<dc:creator>Zoë Müller</dc:creator><dc:subject>Berge</dc:subject>";
  const std::string altAndSeq =
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Alt</rdf:li></rdf:Alt></dc:title>"
      "<dc:creator><rdf:Seq><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Seq></dc:creator>";
  // The first three rows cover elements, attributes and real containers. The fourth has an empty
  // and a blank element, which count as no text. In the fifth the title holds a Bag instead of an
  // Alt: neither the whitespace before the Bag nor its item may be taken as the title.
  const Case cases[] = {
      {ns, plainElements, "Mont Blanc", "À\nl'aube", "© Zoë", Texts{"Zoë Müller"}, Texts{"Berge"}},
      {ns + "dc:title=\"富士山\" dc:description=\"Caption\" dc:rights=\"Rights\" dc:creator=\"山田\"", "", "富士山",
       "Caption", "Rights", Texts{"山田"}, Texts{}},
      {ns, altAndSeq, "Alt", std::nullopt, std::nullopt, Texts{"A", "B"}, Texts{}},
      {ns, "<dc:title></dc:title><dc:subject> </dc:subject>", std::nullopt, std::nullopt, std::nullopt, Texts{},
       Texts{}},
      {ns, "<dc:title>\n <rdf:Bag><rdf:li>Other</rdf:li></rdf:Bag></dc:title>", std::nullopt, std::nullopt,
       std::nullopt, Texts{}, Texts{}},
  };
  for (const auto& c : cases) {
    auto file = XMPFile::fromData(sidecar("Image::ExifTool 12.76", c.description, c.body));
    ASSERT_TRUE(file) << c.description << c.body;
    const IPTC iptc = iptcFromXMP(*file);
    EXPECT_EQ(iptc.status.title, c.title) << c.description << c.body;
    EXPECT_EQ(iptc.content.description, c.caption) << c.description << c.body;
    EXPECT_EQ(iptc.copyright.copyright, c.rights) << c.description << c.body;
    EXPECT_EQ(iptc.contact.creator, c.creators) << c.description << c.body;
    EXPECT_EQ(iptc.content.keywords, c.keywords) << c.description << c.body;
  }
}

// ---- Reading map ----

TEST(XMPReadingMap, ExifValueRules) {
  // One packet packed with edge cases: two apertures that disagree, values outside their
  // enumerations, a date with a fraction and an offset, coordinates with hemisphere letters and an
  // empty Flash element.
  auto file = XMPFile::fromData(sidecar("XMP Core 6.0",
                                        "exif:FNumber=\"2.8\" exif:ApertureValue=\"3/1\" exif:ExposureTime=\"1/250\" "
                                        "exif:FocalLength=\"1/1\" exif:MeteringMode=\"255\" tiff:Orientation=\"9\" "
                                        "exif:DateTimeOriginal=\"2021-03-14T10:15:00.25+01:00\" "
                                        "exif:GPSLatitude=\"48,51.4S\" exif:GPSLongitude=\"2,21.1E\" "
                                        "exif:SensingMethod=\"6\"",
                                        "<exif:Flash/>"));
  EXIF exif = exifFromXMP(*file);
  // ApertureValue is logarithmic, the f-number being 2 to the power of half the value: 3/1 gives
  // 2^1.5, about 2.83. That is the result here, and not the 2.8 from FNumber.
  EXPECT_DOUBLE_EQ(*exif.exposure.aperture, std::pow(2.0, 1.5));
  EXPECT_DOUBLE_EQ(*exif.exposure.exposureTime, 0.004);
  // A focal length of 1/1 is taken as not known, whereas the 50.0 in the second packet is kept.
  EXPECT_FALSE(exif.photo.focalLength);
  // 255 is the Exif code for any other metering mode and has its own enumerator. The 7 in the
  // second packet belongs to no mode and is read as empty.
  EXPECT_EQ(exif.exposure.meteringMode, EXIF::EXIFMeteringMode::Other);
  // Orientations run from 1 to 8, so 9 is dropped rather than replaced by a default. The default
  // TopLeft applies when the property is absent, as the second packet shows.
  EXPECT_FALSE(exif.image.orientation);
  // 6 is a gap in the Exif list of sensing methods, so no value may be made up for it.
  EXPECT_FALSE(exif.photo.sensingMethod);
  EXPECT_EQ(exif.captureDate(), exif.originalDate());
  EXPECT_TRUE(exif._originalDate);
  // "48,51.4S" is degrees and decimal minutes: 48 + 51.4 / 60 = 48.857, made negative by the S.
  // The longitude is 2 + 21.1 / 60 = 2.352, and E keeps it positive.
  EXPECT_NEAR(*exif.gps.signedLatitude(), -48.857, 1e-3);
  EXPECT_NEAR(*exif.gps.signedLongitude(), 2.352, 1e-3);
  EXPECT_FALSE(exif.flash.exifFired);
  EXPECT_TRUE(exif.flash.exifFunction);  // no Function attribute: the camera has a flash function

  auto plain = XMPFile::fromData(sidecar("XMP Core 6.0",
                                         "exif:FNumber=\"28/10\" exif:ExposureTime=\"2.0\" exif:FocalLength=\"50.0\" "
                                         "exif:GPSLatitude=\"48.857\" exif:GPSLongitude=\"-2.352\" "
                                         "exif:MeteringMode=\"7\""));
  EXIF second = exifFromXMP(*plain);
  EXPECT_DOUBLE_EQ(*second.exposure.aperture, 2.8);
  EXPECT_EQ(second.exposure.exposureTime, 2.0);
  EXPECT_EQ(second.photo.focalLength, 50.0);
  EXPECT_EQ(second.image.orientation, EXIF::EXIFOrientation::TopLeft);
  EXPECT_FALSE(second.exposure.meteringMode);
  // Plain decimals carry no hemisphere letter, so the sign supplies it: 48.857 becomes N and
  // -2.352 becomes W.
  EXPECT_EQ(second.gps._latitudeRef, EXIF::ExifLatitudeRef::N);
  EXPECT_EQ(second.gps._longitudeRef, EXIF::ExifLongitudeRef::W);

  // The latitude is well formed here and the longitude is not. Half a position is no place, so the
  // good half is dropped along with the bad one.
  auto halfBad = XMPFile::fromData(sidecar("XMP Core 6.0", "exif:GPSLatitude=\"48,51.4N\" exif:GPSLongitude=\"abc\""));
  EXPECT_FALSE(exifFromXMP(*halfBad).gps._latitude);
}

// XMP's GPSCoordinate has two forms, "DDD,MM.mmk" and "DDD,MM,SSk": a sidecar in the second (as
// the Capture One reader already takes it) keeps its place, hemisphere included.
TEST(XMPReadingMap, ACoordinateWithWholeSecondsKeepsItsPlace) {
  struct Case {
    const char* latitude;
    const char* longitude;
    double signedLatitude;
    double signedLongitude;
  };
  // The expected values are written as sums of degrees, minutes and seconds: "51,30,30N" is 51 +
  // 0.5 + 0.00833, or 51.50833. The second row has a fraction in the seconds, and between them the
  // rows cover all four hemispheres.
  const Case cases[] = {
      {"51,30,30N", "0,7,39W", 51.0 + 30.0 / 60 + 30.0 / 3600, -(7.0 / 60 + 39.0 / 3600)},
      {"33,52,7.68S", "151,12,33.48E", -(33.0 + 52.0 / 60 + 7.68 / 3600), 151.0 + 12.0 / 60 + 33.48 / 3600},
  };
  for (const auto& c : cases) {
    auto file = XMPFile::fromData(sidecar("XMP Core 6.0", std::string("exif:GPSLatitude=\"") + c.latitude +
                                                              "\" exif:GPSLongitude=\"" + c.longitude + "\""));
    ASSERT_TRUE(file) << c.latitude;
    const EXIF exif = exifFromXMP(*file);
    EXPECT_TRUE(exif.gps.signedLatitude() && exif.gps.signedLongitude()) << c.latitude << " " << c.longitude;
    // The expectation above does not stop the test, so this keeps an unread coordinate from being
    // dereferenced and lets the next row still run.
    if (!exif.gps.signedLatitude() || !exif.gps.signedLongitude()) continue;
    EXPECT_NEAR(*exif.gps.signedLatitude(), c.signedLatitude, 1e-9) << c.latitude;
    EXPECT_NEAR(*exif.gps.signedLongitude(), c.signedLongitude, 1e-9) << c.longitude;
  }
}

// exif:GPSAltitude is a magnitude and exif:GPSAltitudeRef "1" puts it below sea level; a signed
// value without a reference (as some writers put it) keeps its sign.
TEST(XMPReadingMap, AltitudeTakesItsSignFromTheReference) {
  struct Case {
    const char* attributes;
    std::optional<double> altitude;
  };
  // 861/2 is 430.5, which a double holds exactly, so plain equality is enough. In the fifth row
  // both the value and the reference say below sea level: the result stays -430.5, as the two must
  // not cancel each other. A reference without an altitude gives nothing.
  const Case cases[] = {
      {"exif:GPSAltitude=\"861/2\" exif:GPSAltitudeRef=\"1\"", -430.5},
      {"exif:GPSAltitude=\"861/2\" exif:GPSAltitudeRef=\"0\"", 430.5},
      {"exif:GPSAltitude=\"861/2\"", 430.5},
      {"exif:GPSAltitude=\"-861/2\"", -430.5},
      {"exif:GPSAltitude=\"-861/2\" exif:GPSAltitudeRef=\"1\"", -430.5},
      {"exif:GPSAltitudeRef=\"1\"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto file = XMPFile::fromData(sidecar("XMP Core 6.0", c.attributes));
    ASSERT_TRUE(file) << c.attributes;
    EXPECT_EQ(exifFromXMP(*file).gps.altitude, c.altitude) << c.attributes;
  }
}

TEST(XMPReadingMap, IptcLists) {
  // With no properties at all, the lists come back present but empty while a single text such as
  // the title stays unset, so code that reads the result has to tell the two apart.
  auto empty = XMPFile::fromData(sidecar("XMP Core 6.0", ""));
  IPTC iptc = iptcFromXMP(*empty);
  ASSERT_TRUE(iptc.content.keywords);
  EXPECT_TRUE(iptc.content.keywords->empty());
  EXPECT_TRUE(iptc.contact.creator && iptc.contact.creator->empty());
  EXPECT_FALSE(iptc.status.title);
  // The text is split at each comma and the blank after the first name is trimmed, but empty
  // pieces are kept: the two commas at the end leave two empty entries.
  auto writers = XMPFile::fromData(sidecar("XMP Core 6.0", "photoshop:CaptionWriter=\"Ann ,Bob,,\""));
  EXPECT_EQ(iptcFromXMP(*writers).content.descriptionWriter, (std::vector<std::string>{"Ann", "Bob", "", ""}));
}

// ---- Packet ----

MetaContainer fullContainer() {
  // A container with exif and iptc both set, which several tests rely on when they overwrite
  // single fields through those optionals. The title sits on the container itself and not in the
  // IPTC part.
  MetaContainer container;
  container.title = "Tïtle";
  container.rating = 4;
  // Only the first date is given. The reading side is later expected to return it as the capture
  // date.
  EXIF exif(metaDateFromUnixSeconds(1'600'000'000), std::nullopt, std::nullopt);
  exif.version = "2.3";
  exif.photo.make = "Canon";
  exif.photo.model = "EOS R5";
  exif.photo.lens = "RF24-70mm F2.8";
  exif.photo.minFocalLength = 24;
  exif.photo.maxFocalLength = 70;
  exif.photo.minFocalAperture = 2.8;
  exif.photo.maxFocalAperture = 2.8;
  exif.photo.focalLength = 50;
  exif.photo.colorSpace = EXIF::EXIFColorSpace::sRGB;
  exif.image = {EXIF::EXIFOrientation::RightTop, 6000, 4000};
  exif.exposure.exposureTime = 0.004;
  exif.exposure.aperture = 2.8;
  exif.exposure.ISO = 200;
  exif.exposure.meteringMode = EXIF::EXIFMeteringMode::MultiSegment;
  // In the Exif flash byte, bit 0 says whether the flash fired and bits 3 and 4 hold the mode. 16
  // therefore means not fired with mode 2, the values expected in the packet text.
  exif.flash = EXIF::ExifFlash(16);
  exif.gps = EXIF::ExifGPS(-33.8688, 151.2093, 12.5, 90.0);
  container.exif = exif;
  IPTC iptc;
  iptc.contact.creator = std::vector<std::string>{"Ann", "Bob"};
  iptc.contact.city = "Sydney";
  iptc.copyright.copyright = "© 2020 Zoë Müller: all rights";
  iptc.content.description = "A caption\nwith two lines";
  // An empty list is not the same as an unset one: it is written as an empty rdf:Bag, which a test
  // below looks for.
  iptc.content.otherCategories = std::vector<std::string>{};
  iptc.extended.peopleShown = std::vector<std::string>{"Ann"};
  container.iptc = iptc;
  return container;
}

TEST(XMPPacket, EmptyContainer) {
  MetaContainer empty;
  std::string packet = empty.buildXMPString(false);
  // Pins the whole text of a packet with no metadata: the declaration, the fixed set of namespaces
  // and the creator tool. That last value comes from the module, so the test does not depend on a
  // particular version number.
  std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
      "<x:xmpmeta x:xmptk=\"Adobe XMP Core 5.6-c140 79.160451, 2017/05/06-01:08:21\" xmlns:x=\"adobe:ns:meta/\">\n"
      "\t<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "\t\t<rdf:Description rdf:about=\"\" xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\" "
      "xmlns:aux=\"http://ns.adobe.com/exif/1.0/aux/\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
      "xmlns:exifEX=\"http://cipa.jp/exif/1.0/\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
      "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
      "xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\" xmp:CreatorTool=\"" +
      KespCatalogKitModule::shortVersion() +
      "\"></rdf:Description>\n"
      "\t</rdf:RDF>\n"
      "</x:xmpmeta>";
  EXPECT_EQ(packet, expected);
  // The compact form has no indentation at all.
  EXPECT_EQ(empty.buildXMPString(true).find('\t'), std::string::npos);
}

TEST(XMPPacket, FullContainerTextAndRoundTrip) {
  MetaContainer container = fullContainer();
  std::string packet = container.buildXMPString(false);
  // Several pieces show a conversion: 0.004 s is 1/250, and its shutter speed value is log2(250),
  // about 7.966, as a fraction; 2.8 is 14/5; 33.8688 degrees south is 33 degrees and 0.8688 * 60 =
  // 52.128 minutes; version "2.3" becomes "0230". The lens info lists both focal lengths and then
  // both apertures. The Iptc4xmpExt namespace is looked for because the fixture names a person
  // shown; the empty packet does not declare it.
  for (const char* piece : {
           "exif:ExposureTime=\"1/250\"",
           "exif:ShutterSpeedValue=\"779683/97879\"",
           "exif:FNumber=\"14/5\"",
           "exif:GPSAltitude=\"25/2\"",
           "exif:GPSLatitude=\"33,52.128000S\"",
           "exif:GPSLatitudeRef=\"S\"",
           "exif:FocalLength=\"50/1\"",
           "exif:ExifVersion=\"0230\"",
           "tiff:Orientation=\"6\"",
           "aux:LensInfo=\"24/1 70/1 14/5 14/5\"",
           "xmp:Rating=\"4\"",
           "xmpRights:Marked=\"True\"",
           "xmlns:Iptc4xmpExt=",
           "\t\t\t<dc:rights>\n\t\t\t\t<rdf:Alt>\n\t\t\t\t\t<rdf:li xml:lang=\"x-default\">© 2020 Zoë Müller: all "
           "rights</rdf:li>",
           "A caption&#10;with two lines",
           "<photoshop:SupplementalCategories>\n\t\t\t\t<rdf:Bag />",
           "<exif:Flash exif:Fired=\"False\" exif:Function=\"False\" exif:Mode=\"2\" exif:RedEyeMode=\"False\" "
           "exif:Return=\"0\" />",
       }) {
    EXPECT_NE(packet.find(piece), std::string::npos) << piece << "\n" << packet;
  }
  std::string compact = container.buildXMPString(true);
  // The layout's line feeds are gone, but the one inside the caption survives, because it is
  // written as a reference and not as a raw byte.
  EXPECT_EQ(compact.find('\n'), std::string::npos);
  EXPECT_NE(compact.find("A caption&#10;with two lines"), std::string::npos);

  // The reading map gives the same values back.
  auto parsed = XMPFile::fromData(packet.substr(packet.find('\n') + 1));
  ASSERT_TRUE(parsed);
  EXIF exif = exifFromXMP(*parsed);
  IPTC iptc = iptcFromXMP(*parsed);
  const EXIF& original = *container.exif;
  EXPECT_EQ(exif.photo.make, original.photo.make);
  EXPECT_EQ(exif.photo.lens, original.photo.lens);
  EXPECT_EQ(exif.image, original.image);
  EXPECT_EQ(exif.flash, original.flash);
  EXPECT_DOUBLE_EQ(*exif.exposure.exposureTime, 0.004);
  EXPECT_DOUBLE_EQ(*exif.exposure.aperture, 2.8);
  EXPECT_EQ(exif.exposure.ISO, 200);
  EXPECT_EQ(exif.exposure.meteringMode, original.exposure.meteringMode);
  // The minutes are written with six decimals, so the coordinate is compared within a tolerance,
  // while the altitude, an exact fraction, is compared for equality.
  EXPECT_NEAR(*exif.gps.signedLatitude(), -33.8688, 1e-6);
  EXPECT_EQ(exif.gps.altitude, 12.5);
  EXPECT_EQ(exif.captureDate(), original.captureDate());
  EXPECT_EQ(exif.photo.lensInfo(), original.photo.lensInfo());
  EXPECT_EQ(iptc.copyright.copyright, container.iptc->copyright.copyright);
  EXPECT_EQ(iptc.contact.creator, container.iptc->contact.creator);
  // The title set on the container comes back as the IPTC title, since both sides use dc:title.
  EXPECT_EQ(iptc.status.title, container.title);
  EXPECT_EQ(iptc.content.description, container.iptc->content.description);
  EXPECT_EQ(iptc.extended.peopleShown, container.iptc->extended.peopleShown);
  EXPECT_EQ(iptc.contact.city, "Sydney");
}

// The compact packet is the full one without line feeds and tabs, those of values included (the
// full one writes those as references): escapes, replaced bytes and the layout come out as in the
// full one.
TEST(XMPPacket, CompactPacketIsTheFullOneWithoutLayout) {
  // Besides ordinary texts, the values include a byte pair that is not valid UTF-8 (C3 has to be
  // followed by a continuation byte, and 28 is none), a text of whitespace only and an empty one.
  for (const std::string value :
       {"plain", "tab\there", "two\nlines", "<a & 'b' \"c\">", "bad \xC3\x28 byte", "\t\n", ""}) {
    MetaContainer container = fullContainer();
    container.title = value;
    container.iptc->content.description = value;
    container.exif->photo.make = value;
    container.iptc->contact.city = value;
    std::string expected = container.buildXMPString(false);
    // The readable packet spells a value's tab as the four characters &#9; and the compact one has
    // none, so they are taken out before comparing. After an erase the search goes on from the
    // same position, where the following text has moved up, so two references in a row are both
    // found. Line feed references stay, as the compact form keeps them.
    for (auto tab = expected.find("&#9;"); tab != std::string::npos; tab = expected.find("&#9;", tab))
      expected.erase(tab, 4);
    // What remains as raw line feeds and tabs is layout, because those inside values were written
    // as references.
    std::erase_if(expected, [](char c) { return c == '\n' || c == '\t'; });
    EXPECT_EQ(container.buildXMPString(true), expected) << value;
  }
}

// A sidecar's texts read back as they were: an XML reader turns a tab, carriage return or line feed
// written as it is into a blank in an attribute, and a carriage return before a line feed into a
// second line feed in an element, so each is written as a character reference.
TEST(XMPPacket, TheReadablePacketKeepsTabsAndLineBreaksOfItsTexts) {
  // The last three values mix carriage returns with the other breaks. "\r\n" has to come back as
  // two characters and a lone "\r" as itself, not as a line feed.
  for (const std::string value : {"tab\there", "two\nlines", "Windows\r\nlines", "old Mac\rline", "a\t\r\nb"}) {
    // The same value goes into fields that are written as elements and fields that are written as
    // attributes, because XML normalizes whitespace differently in the two places.
    MetaContainer container = fullContainer();
    container.title = value;
    container.iptc->content.description = value;
    container.iptc->content.headline = value;
    container.iptc->image.city = value;
    container.exif->photo.make = value;
    const std::string packet = container.buildXMPString(false);
    const auto parsed = XMPFile::fromData(packet.substr(packet.find('\n') + 1));
    ASSERT_TRUE(parsed) << packet;
    const IPTC iptc = iptcFromXMP(*parsed);
    EXPECT_EQ(iptc.status.title, value) << "element";
    EXPECT_EQ(iptc.content.description, value) << "element";
    EXPECT_EQ(iptc.content.headline, value) << "attribute";
    EXPECT_EQ(iptc.image.city, value) << "attribute";
    EXPECT_EQ(exifFromXMP(*parsed).photo.make, value) << "attribute";
  }
}

// XML 1.0 holds no control character but tab, line feed and carriage return, not even as a
// reference: written as they are, one such byte makes every reader refuse the whole packet. They
// are left out; every other character of the text stays.
TEST(XMPPacket, ControlCharactersXMLCannotHoldAreLeftOutOfTheText) {
  struct Case {
    std::string value, written;
  };
  // Only the control byte itself goes: of an escape sequence the printable "[1m" stays. 0x7F is
  // allowed in XML 1.0 and is kept. The form feed literal is split because a hex escape would
  // otherwise swallow the letters of "feed", and the NUL case passes its length because the
  // literal would otherwise end at the NUL.
  const Case cases[] = {
      {"Dead\x01Sea", "DeadSea"},
      {"\x1B[1mbold\x1B[0m", "[1mbold[0m"},
      {"form\x0C"
       "feed vertical\x0B"
       "tab back\x08space",
       "formfeed verticaltab backspace"},
      {std::string("nul\0byte", 8), "nulbyte"},
      {"Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC\x1F\x7F", "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC\x7F"},
      // U+FFFE and U+FFFF are no characters of XML either; U+FFFD and U+FFEE beside them are.
      {"Kyoto\xEF\xBF\xBE\xEF\xBF\xBF end\xEF\xBF\xBF", "Kyoto end"},
      {"\xEF\xBF\xBD \xEF\xBF\xAE\xEF\xBF", "\xEF\xBF\xBD \xEF\xBF\xAE\xEF\xBF\xBD\xEF\xBF\xBD"},
      // A surrogate encoded on its own is no UTF-8: each of its bytes becomes U+FFFD.
      {"lone\xED\xA0\x80", "lone\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // Both programs are optional. A machine without them skips the outside checks and still runs the
  // byte scan and the reading back.
  const bool haveXmllint = test::runProgram({"xmllint", "--version"}).first == 0;
  const bool haveExiftool = test::runProgram({"exiftool", "-ver"}).first == 0;
  TempFolder folder;
  for (const auto& c : cases) {
    for (const bool compact : {false, true}) {
      SCOPED_TRACE(c.written + (compact ? " compact" : " readable"));
      MetaContainer container = fullContainer();
      container.title = c.value;
      container.iptc->image.city = c.value;
      const std::string packet = container.buildXMPString(compact);
      for (const char byte : packet) {
        // char may be signed, and then the bytes of accented letters would be negative and fall
        // below 0x20. The cast keeps them out of the control range.
        const auto u = static_cast<unsigned char>(byte);
        EXPECT_TRUE(u >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r') << "byte " << int{u};
      }
      // The scan above goes byte by byte and cannot see these two: U+FFFE and U+FFFF are made of
      // bytes that are each above 0x20.
      EXPECT_EQ(packet.find("\xEF\xBF\xBE"), std::string::npos);
      EXPECT_EQ(packet.find("\xEF\xBF\xBF"), std::string::npos);
      const std::string path = folder.file("photo.xmp");
      // The stream is a temporary, so it is flushed and closed at the end of this statement,
      // before another program opens the file. The same path is reused for each case, hence the
      // truncation.
      std::ofstream(path, std::ios::binary | std::ios::trunc) << packet;
      if (haveXmllint) {
        EXPECT_EQ(test::runProgram({"xmllint", "--noout", path}).first, 0) << packet;
      }
      if (haveExiftool) {
        for (const char* tag : {"-XMP-dc:Title", "-XMP-photoshop:City"}) {
          // With -b exiftool prints the bare value without a line feed, so the output can be
          // compared directly with the expected text.
          const auto [status, out] = test::runProgram({"exiftool", "-b", tag, path});
          EXPECT_EQ(status, 0) << tag;
          EXPECT_EQ(out, c.written) << tag;
        }
      }
      // The whole packet is handed over here, XML declaration included.
      const auto parsed = XMPFile::fromData(packet);
      ASSERT_TRUE(parsed);
      const IPTC iptc = iptcFromXMP(*parsed);
      EXPECT_EQ(iptc.status.title, c.written) << "element";
      EXPECT_EQ(iptc.image.city, c.written) << "attribute";
    }
  }
}

// XMP's altitude is a rational magnitude with its reference, as Lightroom and exiftool write it.
TEST(XMPPacket, AltitudeIsAMagnitudeWithItsReference) {
  for (const double altitude : {-430.5, 430.5}) {
    MetaContainer container;
    EXIF exif;
    exif.gps = EXIF::ExifGPS(31.5, 35.5, altitude, std::nullopt);
    container.exif = exif;
    const std::string packet = container.buildXMPString(false);
    // 430.5 is 861/2 for both altitudes: the fraction has no sign, and just the reference differs,
    // 1 below sea level and 0 above. Reading the packet back has to join the two again.
    EXPECT_NE(packet.find("exif:GPSAltitude=\"861/2\""), std::string::npos) << packet;
    EXPECT_NE(packet.find(altitude < 0 ? "exif:GPSAltitudeRef=\"1\"" : "exif:GPSAltitudeRef=\"0\""), std::string::npos)
        << packet;
    auto parsed = XMPFile::fromData(packet.substr(packet.find('\n') + 1));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(exifFromXMP(*parsed).gps.altitude, altitude);
  }
}

TEST(XMPPacket, ZeroExposureAndApertureAreNotCorrupt) {
  MetaContainer container;
  EXIF exif;
  // Zero is the difficult input: the reciprocal of a zero exposure and the logarithm of a zero
  // aperture are not finite. The f-number can still be written as 0/1, while the logarithmic
  // ApertureValue and the ExposureTime are left out.
  exif.exposure.exposureTime = 0;
  exif.exposure.aperture = 0;
  container.exif = exif;
  std::string packet = container.buildXMPString(true);
  EXPECT_EQ(packet.find("0/0"), std::string::npos);
  EXPECT_NE(packet.find("exif:FNumber=\"0/1\""), std::string::npos);
  EXPECT_EQ(packet.find("exif:ApertureValue"), std::string::npos);
  EXPECT_EQ(packet.find("exif:ExposureTime"), std::string::npos);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

TEST(XMPPacket, GoldenPacketOfAPopulatedContainer) {
  MetaContainer c;
  c.title = "T";
  c.rating = 4;
  // One date is set, and the packet carries it five times: as digitized, original, created (under
  // both photoshop and xmp) and modified.
  MetaDate capture = metaDateFromUnixSeconds(1'600'000'000);
  EXIF exif(capture, std::nullopt, std::nullopt);
  exif.photo.make = "Canon";
  exif.exposure.exposureTime = 0.004;
  exif.exposure.ISO = 200;
  exif.gps = EXIF::ExifGPS(-33.8688, 151.2093, 12.5, 90.0);
  c.exif = exif;
  IPTC iptc;
  iptc.contact.creator = std::vector<std::string>{"Ann"};
  iptc.contact.email = "a@b.c";
  iptc.copyright.copyright = "© Zoë";
  c.iptc = iptc;
  std::string d = isoLocalText(capture);  // dates are written in the machine's zone
  // Attributes come in byte order of their full names, with capitals before small letters, so
  // xmlns:Iptc4xmpCore stands before xmlns:aux. The child elements are not sorted that way:
  // creator, title and rights come first, then the flash, the ISO list and the contact. Unset
  // values such as the aperture or the Exif version leave no attribute, but the flash is written
  // even though it was not set.
  std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
      "<x:xmpmeta x:xmptk=\"Adobe XMP Core 5.6-c140 79.160451, 2017/05/06-01:08:21\" xmlns:x=\"adobe:ns:meta/\">\n"
      "\t<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "\t\t<rdf:Description exif:DateTimeDigitized=\"" +
      d + "\" exif:DateTimeOriginal=\"" + d +
      "\" exif:ExposureTime=\"1/250\" exif:GPSAltitude=\"25/2\" exif:GPSAltitudeRef=\"0\" "
      "exif:GPSImgDirection=\"90/1\" "
      "exif:GPSLatitude=\"33,52.128000S\" exif:GPSLatitudeRef=\"S\" exif:GPSLongitude=\"151,12.558000E\" "
      "exif:GPSLongitudeRef=\"E\" exif:ShutterSpeedValue=\"779683/97879\" photoshop:DateCreated=\"" +
      d +
      "\" rdf:about=\"\" tiff:Make=\"Canon\" xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\" "
      "xmlns:aux=\"http://ns.adobe.com/exif/1.0/aux/\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
      "xmlns:exifEX=\"http://cipa.jp/exif/1.0/\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
      "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
      "xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\" xmp:CreateDate=\"" +
      d + "\" xmp:CreatorTool=\"" + KespCatalogKitModule::shortVersion() + "\" xmp:ModifyDate=\"" + d +
      "\" xmp:Rating=\"4\" xmpRights:Marked=\"True\">\n"
      "\t\t\t<dc:creator>\n\t\t\t\t<rdf:Seq>\n\t\t\t\t\t<rdf:li>Ann</rdf:li>\n\t\t\t\t</rdf:Seq>\n\t\t\t</dc:creator>\n"
      "\t\t\t<dc:title>\n\t\t\t\t<rdf:Alt>\n\t\t\t\t\t<rdf:li xml:lang=\"x-default\">T</rdf:li>\n\t\t\t\t</rdf:Alt>\n"
      "\t\t\t</dc:title>\n"
      "\t\t\t<dc:rights>\n\t\t\t\t<rdf:Alt>\n\t\t\t\t\t<rdf:li xml:lang=\"x-default\">© Zoë</rdf:li>\n"
      "\t\t\t\t</rdf:Alt>\n\t\t\t</dc:rights>\n"
      "\t\t\t<exif:Flash exif:Fired=\"False\" exif:Function=\"False\" exif:Mode=\"0\" exif:RedEyeMode=\"False\" "
      "exif:Return=\"0\" />\n"
      "\t\t\t<exif:ISOSpeedRatings>\n\t\t\t\t<rdf:Seq>\n\t\t\t\t\t<rdf:li>200</rdf:li>\n\t\t\t\t</rdf:Seq>\n"
      "\t\t\t</exif:ISOSpeedRatings>\n"
      "\t\t\t<Iptc4xmpCore:CreatorContactInfo Iptc4xmpCore:CiEmailWork=\"a@b.c\" />\n"
      "\t\t</rdf:Description>\n"
      "\t</rdf:RDF>\n"
      "</x:xmpmeta>";
  EXPECT_EQ(c.buildXMPString(false), expected);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Sidecar dates are formatted without a date formatter: they must give the formatter's digits in
// the same zone, before 1970, with fractions of a second and across a daylight-saving change.
TEST(XmpDates, LocalTextMatchesTheDateFormatter) {
  tests::ScopedTimeZone zone("Europe/Paris");
  // The fraction has to be rounded down, not towards zero: -1.5 is 00:59:58 in Paris, where
  // truncation would give 00:59:59, and 1616889599.999 must not be rounded up to the next second.
  // The third value lies in January 1940, and the last is the moment in October 2021 when the
  // clocks there go back.
  for (double seconds : {0.0, -1.5, -86400.0 * 365 * 30, 1616000000.25, 1616889599.999, 1635642000.0}) {
    const auto date = metaDateFromUnixSeconds(seconds);
    // isoLocalText uses the zone set above, while the formatter is given it by name, so a
    // difference can come from a wrong zone as well as from wrong digits.
    EXPECT_EQ(isoLocalText(date),
              metadata_detail::formatDate(date, "yyyy-MM-dd'T'HH:mm:ss", MetaTimeZone{"Europe/Paris"}))
        << seconds;
  }
}

// The plain forms Lightroom writes are read without the formatter: they must give the formatter's
// date (or its refusal) in a zone with daylight saving, in its gap and its overlap, and at the edges
// of the calendar.
TEST(XmpDates, PlainFormsReadAsTheFormatterReadsThem) {
  // For New York, 02:30 on 14 March 2021 is skipped by the clock change and 01:30 on 7 November
  // happens twice. The rest covers leap days that exist and that do not, fields just out of range,
  // the years 0, 1 and 9999, and 10 October 1582, one of the days skipped when the Gregorian
  // calendar came in.
  const std::vector<std::string> texts{
      "2012-01-12T10:00:00",     "2012-01-12T10:00:00.604", "2012-01-12T10:00:00.000", "1969-12-31T23:59:59.999",
      "1900-02-28T00:00:00",     "2000-02-29T12:00:00",     "2001-02-29T12:00:00",     "2021-02-30T01:00:00.100",
      "2021-03-14T02:30:00",     "2021-03-14T01:59:59.999", "2021-03-14T03:00:00",     "2021-11-07T01:30:00",
      "2021-11-07T01:30:00.250", "2021-11-07T00:59:59",     "2021-13-01T00:00:00",     "2021-00-10T00:00:00",
      "2021-06-00T00:00:00",     "2021-06-10T24:00:00",     "2021-06-10T23:60:00",     "2021-06-10T23:59:60",
      "0001-01-01T00:00:00",     "0000-01-01T00:00:00",     "9999-12-31T23:59:59.999", "1582-10-10T00:00:00"};
  // What the formatter's patterns give, tried in order as before the plain forms were read straight.
  const auto formatted = [](const std::string& text) -> std::optional<MetaDate> {
    const bool hasPoint = text.find('.') != std::string::npos;
    for (const char* pattern : {"yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss.SSSS", "yyyy-MM-dd'T'HH:mm:ssZZZZZ",
                                "yyyy-MM-dd'T'HH:mm:ss.SSSSZZZZZ"}) {
      // A text with a fraction is tried just with the patterns that have one. The first pattern
      // that matches decides, so their order is part of the expected result.
      if (hasPoint && std::string_view(pattern).find('.') == std::string_view::npos) continue;
      if (auto date = metadata_detail::parseDate(text, pattern, std::nullopt)) return date;
    }
    return std::nullopt;
  };
  // createDefault hands over a copy, which the pointer owns until the end of the test. setDefault
  // at the bottom copies it again, whereas adoptDefault in the loop takes over the zone it is
  // given.
  const std::unique_ptr<icu::TimeZone> former(icu::TimeZone::createDefault());
  for (const char* zone : {"America/New_York", "Europe/Lisbon", "Australia/Lord_Howe"}) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
    // A thread of its own: each thread keeps the formatters it made, in the zone of that moment.
    std::thread([&] {
      for (const auto& text : texts) {
        const auto expected = formatted(text);
        const auto read = parseMetadataDate(text);
        // A failed assertion leaves only this lambda. The thread is still joined, the other zones
        // still run and the former zone is still restored. It also makes sure that expected holds
        // a date before it is dereferenced below.
        ASSERT_EQ(read.has_value(), expected.has_value()) << zone << " " << text;
        if (read) {
          // Compares the tick counts, so a difference of a single tick is a failure.
          EXPECT_EQ(read->time_since_epoch().count(), expected->time_since_epoch().count()) << zone << " " << text;
        }
      }
    }).join();
  }
  icu::TimeZone::setDefault(*former);
}

// A packet the byte check passes over must hold none of the asked properties as the parser reads
// them, under any prefix, in element or attribute form; names inside longer words are other names,
// and a packet in a wider encoding is always parsed.
TEST(XMPPacketNames, APacketPassedOverHoldsNoneOfTheNames) {
  const std::string ns =
      "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' "
      "xmlns:xmpRights='http://ns.adobe.com/xap/1.0/rights/' "
      "xmlns:Iptc4xmpExt='http://iptc.org/std/Iptc4xmpExt/2008-02-29/'";
  // The URI ends in "ResourceEvent#", which contains one of the names asked for below inside a
  // longer word, so a plain search for "Event" would take it for the property.
  const std::string history =
      "xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#' "
      "xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/'";
  const std::string event = "<rdf:Alt><rdf:li xml:lang='x-default'>Gion Matsuri</rdf:li></rdf:Alt>";
  struct Case {
    const char* what;
    std::string packet;
    bool named;
  };
  // The rows marked true hold one of the three properties as an attribute, as an element, under an
  // unusual prefix or with no prefix at all. The false rows have just lookalikes such as
  // CreditLine2 and Events, or none of the names.
  const Case cases[] = {
      {"credit as an attribute", sidecar("XMP Core 6.0", ns + " photoshop:Credit='Agency'"), true},
      {"credit as an element", sidecar("XMP Core 6.0", ns, "<photoshop:Credit>Agency</photoshop:Credit>"), true},
      {"credit under another prefix",
       sidecar("XMP Core 6.0", "xmlns:ps='http://ns.adobe.com/photoshop/1.0/' ps:Credit='Agency'"), true},
      {"a copyright URL", sidecar("XMP Core 6.0", ns + " xmpRights:WebStatement='https://example.org'"), true},
      {"an event", sidecar("XMP Core 6.0", ns, "<Iptc4xmpExt:Event>" + event + "</Iptc4xmpExt:Event>"), true},
      {"an event in the default namespace",
       sidecar("XMP Core 6.0", "", "<Event xmlns='http://iptc.org/std/Iptc4xmpExt/2008-02-29/'>" + event + "</Event>"),
       true},
      {"only a history of resource events",
       sidecar("XMP Core 6.0", ns + " " + history,
               "<xmpMM:History><rdf:Seq><rdf:li stEvt:action='saved' stEvt:softwareAgent='Lightroom'/>"
               "</rdf:Seq></xmpMM:History><photoshop:Headline>Street</photoshop:Headline>"),
       false},
      {"longer names only", sidecar("XMP Core 6.0", ns + " photoshop:CreditLine2='x' photoshop:Events='y'"), false},
      {"none", sidecar("XMP Core 6.0", ns, "<photoshop:Headline>Street</photoshop:Headline>"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto xmp = XMPFile::fromData(c.packet);
    ASSERT_TRUE(xmp);
    const auto iptc = iptcFromXMP(*xmp);
    // What the full parse finds, as the measure for the byte check: true if any of the three
    // properties was read.
    const bool held = iptc.status.creditLine || iptc.copyright.copyrightInfoUrl || iptc.extended.event;
    // The names are given without a prefix, because a packet may bind any prefix to the schema.
    const bool named = xmpPacketMayName(c.packet, {"Credit", "WebStatement", "Event"});
    // Naming a property the parser then does not read costs a parse; the reverse would lose it.
    EXPECT_TRUE(named || !held);
    // The check above allows a needless parse. This one is stricter and pins the answer for each
    // row, so the lookalikes have to be passed over as well.
    EXPECT_EQ(named, c.named);
  }

  // The same credit spelt in UTF-16: its name is no run of bytes, so the packet is parsed.
  const std::string credit = sidecar("XMP Core 6.0", ns + " photoshop:Credit='Agency'");
  std::string wide = "\xFF\xFE";
  // Writes little-endian UTF-16 after its byte order mark by putting a zero after each byte. This
  // works because the packet is pure ASCII, and it splits each name so that "Credit" is nowhere a
  // run of adjacent bytes.
  for (const char c : credit) wide += {c, '\0'};
  const auto xmp = XMPFile::fromData(wide);
  ASSERT_TRUE(xmp);
  // The parser does read the credit from this encoding, so passing the packet over would lose a
  // real value.
  EXPECT_TRUE(iptcFromXMP(*xmp).status.creditLine);
  EXPECT_TRUE(xmpPacketMayName(wide, {"Credit"}));
}

}  // namespace
}  // namespace tremoline::kit
