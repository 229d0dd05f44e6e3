// Option enums, constraints, preview import rules, the destination matrix and export locations.

#include <gtest/gtest.h>

#include <ctime>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_destinations.h"
#include "kit/conversion/export_location.h"
#include "kit/model/generic_entity.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/scoped_time_zone.h"

namespace tremoline::kit {
namespace {

// A number past the last enumerator comes back as an empty optional instead of being clamped: 3
// still maps to a preview import type, 4 does not. The constraint checks compare whole raw values,
// so adding or dropping a single flag for a destination fails here.
TEST(CreatorContract, RawValuesAndConstraints) {
  EXPECT_FALSE(previewImportTypeFromRawValue(4).has_value());
  EXPECT_EQ(previewImportTypeFromRawValue(3), PreviewImportType::Always);
  EXPECT_FALSE(previewImportQualityFromRawValue(3).has_value());
  EXPECT_EQ(exifBurnOptionFromRawValue(2), ExifBurnOption::OnlyInCopiedMasters);
  auto& helper = CatalogCreatorConstraintsHelper::shared();
  EXPECT_EQ(helper.constraints(CatalogType::lightroom())->rawValue, 16);
  EXPECT_EQ(helper.constraints(CatalogType::captureOne())->rawValue, 22);
  EXPECT_EQ(helper.constraints(CatalogType::mediaPro())->rawValue, 6);
  // A destination without constraints yields an empty optional, so a caller has to test it before
  // reading `rawValue`. The three checks above dereference at once because their destinations have
  // an entry.
  EXPECT_FALSE(helper.constraints(CatalogType::newApplePhotos()).has_value());
}

TEST(CreatorContract, PreviewImportFollowsTheQuality) {
  using Q = AdjustmentConversionQuality;
  // An unknown quality is not treated as a loss: it brings no preview in unless the type is
  // `Always`.
  for (auto type : {PreviewImportType::Never, PreviewImportType::WhenApproximateOrLossy, PreviewImportType::WhenLossy})
    EXPECT_FALSE(shouldImportPreview(type, Q::unknown));
  EXPECT_TRUE(shouldImportPreview(PreviewImportType::Always, Q::unknown));
  // The two conditional types differ at `approximate`: `WhenApproximateOrLossy` already imports
  // there, while `WhenLossy` waits for `withLosses`. An exact conversion needs no preview under
  // the wider type either.
  EXPECT_TRUE(shouldImportPreview(PreviewImportType::WhenApproximateOrLossy, Q::approximate));
  EXPECT_FALSE(shouldImportPreview(PreviewImportType::WhenLossy, Q::approximate));
  EXPECT_TRUE(shouldImportPreview(PreviewImportType::WhenLossy, Q::withLosses));
  EXPECT_FALSE(shouldImportPreview(PreviewImportType::WhenApproximateOrLossy, Q::exact));
}

// The table is directional and mixes pairs on both sides of the rule, so a source that reaches one
// destination may still be refused another: Luminar Neo goes to a folder tree but not to
// Lightroom.
TEST(ConversionDestinations, Matrix) {
  const struct {
    const CatalogType& source;
    const CatalogType& destination;
    bool expected;
  } cases[] = {
      {CatalogType::lightroom(), CatalogType::captureOne(), true},
      {CatalogType::lightroom(), CatalogType::lightroom(), false},
      {CatalogType::luminarNeo(), CatalogType::lightroom(), false},
      {CatalogType::luminarNeo(), CatalogType::fileSystem(), true},
      {CatalogType::googlePhotos(), CatalogType::newApplePhotos(), false},
      {CatalogType::googlePhotos(), CatalogType::fileSystem(), false},
      {CatalogType::googlePhotos(), CatalogType::lightroom(), true},
      {CatalogType::fileSystem(), CatalogType::lightroom(), false},
      {CatalogType::luminarAI(), CatalogType::luminarAI(), false},
      {CatalogType::aperture(), CatalogType::newApplePhotos(), true},
      {CatalogType::luminar3(), CatalogType::lightroom(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canConvert(c.source, c.destination), c.expected)
        << c.source.rawValue() << "->" << c.destination.rawValue();
  }
  // A raw value that names no listed source is answered with false rather than an exception.
  EXPECT_FALSE(canConvert(CatalogType::bare(77), CatalogType::lightroom()));
  EXPECT_EQ(canConvert(CatalogType::bare(2), CatalogType::bare(8)), true) << "kinds compare by raw value";
  const auto lightroom = conversionDestinations(CatalogType::lightroom());
  // Stops the test before the next two lines dereference an empty optional.
  ASSERT_TRUE(lightroom);
  EXPECT_EQ(lightroom->size(), 5u);
  // The order of the list is part of the contract, not just its size.
  EXPECT_EQ((*lightroom)[0], CatalogType::luminarAI());
}

// What a run takes beyond the list: a folder tree from every readable source, and from a folder tree
// every destination but Apple Photos and a folder tree, which is never converted into its own kind.
TEST(ConversionDestinations, ARunAddsTheFolderTreeBothWays) {
  // Two pairs flip against the matrix above: Google Photos to a folder tree and a folder tree to
  // Lightroom are refused by `canConvert` and accepted here. The other refusals, such as Lightroom
  // into Lightroom, hold in both.
  const struct {
    const CatalogType& source;
    const CatalogType& destination;
    bool expected;
  } cases[] = {
      {CatalogType::googlePhotos(), CatalogType::fileSystem(), true},
      {CatalogType::googlePhotos(), CatalogType::newApplePhotos(), false},
      {CatalogType::fileSystem(), CatalogType::lightroom(), true},
      {CatalogType::fileSystem(), CatalogType::fileSystem(), false},
      {CatalogType::fileSystem(), CatalogType::newApplePhotos(), false},
      {CatalogType::lightroom(), CatalogType::newApplePhotos(), true},
      {CatalogType::newApplePhotos(), CatalogType::newApplePhotos(), false},
      {CatalogType::lightroom(), CatalogType::lightroom(), false},
      {CatalogType::lightroom(), CatalogType::fileSystem(), true},
      {CatalogType::luminarNeo(), CatalogType::lightroom(), false},
      {CatalogType::unknown(), CatalogType::fileSystem(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canRunConversion(c.source, c.destination), c.expected)
        << c.source.rawValue() << "->" << c.destination.rawValue();
  }
  const auto fromLightroom = availableDestinations(CatalogType::lightroom());
  EXPECT_EQ(fromLightroom.size(), 6u) << "the list already names the folder tree, and Luminar Neo follows Luminar AI";
  // The folder tree comes last for a source whose own list leaves it out.
  EXPECT_EQ(availableDestinations(CatalogType::googlePhotos()).back(), CatalogType::fileSystem());
}

// An item placed by the managers.
class Item final : public MasterCatalogObject {
 public:
  Item(std::optional<std::string> name, std::optional<Date> date = std::nullopt,
       std::optional<std::string> project = std::nullopt)
      : name_(std::move(name)), date_(date), project_(std::move(project)) {}
  std::optional<std::string> fileName() const override { return name_; }
  std::optional<Date> captureDate() const override { return date_; }
  // No import identifier is supplied, so the folders expected below follow from name, date and
  // project alone.
  std::optional<std::string> importUuid() const override { return std::nullopt; }
  std::optional<std::string> projectName() const override { return project_; }

 private:
  std::optional<std::string> name_;
  std::optional<Date> date_;
  std::optional<std::string> project_;
};

// 7 March 2021 at noon, local time.
Date march7() {
  // `tm` counts years from 1900 and months from 0, so 121 and 2 mean March 2021. Fields not set
  // below stay zero.
  std::tm tm{};
  tm.tm_year = 121;
  tm.tm_mon = 2;
  tm.tm_mday = 7;
  tm.tm_hour = 12;
  // A negative value lets `mktime` work out whether daylight saving time applies, so the result is
  // noon local time in whatever zone the tests run.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Stands in for the code that creates folders: it notes each path a manager asks for and hands
// back a new entity. The builder captures `this`, so a `Built` must stay in place and outlive the
// manager using it.
struct Built {
  std::vector<std::string> paths;
  ExportLocationBuilder builder() {
    return [this](const std::string& path) {
      paths.push_back(path);
      return std::pair<std::shared_ptr<CatalogEntity>, bool>{std::make_shared<GenericEntity>(), true};
    };
  }
};

struct Step {
  std::optional<std::string> name;
  std::optional<std::string> project;
  bool dated;
  std::string path;
  bool created;
};

// Runs the steps in order through one manager. Locations remember the names they took, so the
// folder expected for a step depends on the steps before it.
void place(ExportLocationManager& manager, const std::vector<Step>& steps,
           const std::shared_ptr<ExportLocation>& root = nullptr, bool ignoringDuplicates = false) {
  for (const auto& s : steps) {
    Item item(s.name, s.dated ? std::optional<Date>(march7()) : std::nullopt, s.project);
    auto choice = manager.location(item, root, ignoringDuplicates);
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // line.
    ASSERT_TRUE(choice) << s.path;
    EXPECT_EQ(choice->location->relativePath(), s.path) << s.name.value_or("-");
    EXPECT_EQ(choice->created, s.created) << s.name.value_or("-");
  }
}

// Names collide regardless of case, and each item takes the first location free of its name.
// `Img_1.JPG` is taken in "" and "1", so it opens "2"; `IMG_2.jpg` is taken in "" only, so it
// reuses "1".
TEST(ExportLocations, FlatLayoutOpensNumberedSiblings) {
  Built built;
  FlatExportLocationManager flat(built.builder(), std::nullopt, FlatExportLocationManagerStyle::Flat);
  place(flat, {{"IMG_1.JPG", {}, false, "", true},
               {"img_1.jpg", {}, false, "1", true},
               {"IMG_2.JPG", {}, false, "", false},
               {"Img_1.JPG", {}, false, "2", true},
               {"IMG_2.jpg", {}, false, "1", false}});
  // The builder runs once per location opened; the two reuses add no path.
  EXPECT_EQ(built.paths, (std::vector<std::string>{"", "1", "2"}));
  // An item without a file name gets no location at all.
  EXPECT_FALSE(flat.location(Item(std::nullopt), nullptr, false).has_value());
}

TEST(ExportLocations, FlatLayoutWithRootAndLuminarNumbering) {
  for (const bool luminar : {false, true}) {
    Built built;
    FlatExportLocationManager flat(built.builder(),
                                   luminar ? std::optional<CatalogType>(CatalogType::luminar4()) : std::nullopt,
                                   FlatExportLocationManagerStyle::Flat);
    // A root handed in by the caller counts as the first location, so the first step creates
    // nothing. Numbering goes on from it: the first sibling is "1" in the plain style and
    // "Versions #2" for Luminar.
    auto root = std::make_shared<ExportLocation>(std::make_shared<GenericEntity>());
    place(flat,
          {{"A.JPG", {}, false, "", false},
           {"a.jpg", {}, false, luminar ? "Versions #2" : "1", true},
           {"A.jpg", {}, false, luminar ? "Versions #3" : "2", true}},
          root);
    // The name was placed as `A.JPG`, so the root both records what it receives and looks it up
    // ignoring case.
    EXPECT_TRUE(root->holds("a.jpg"));
  }
}

TEST(ExportLocations, ProjectAndCaptureDateLayouts) {
  Built built;
  FlatExportLocationManager projects(built.builder(), std::nullopt, FlatExportLocationManagerStyle::Project);
  // A project name becomes exactly one folder: slashes turn into underscores, so "../../etc" gives
  // ".._.._etc", and a bare ".." becomes "_". Duplicates are numbered inside the project's folder,
  // and a missing project has a folder of its own.
  place(projects, {{"A.JPG", "Trip", false, "Trip", true},
                   {"A.JPG", "Trip", false, "Trip/1", true},
                   {"A.JPG", {}, false, "Untitled Project", true},
                   {"B.JPG", "../../etc", false, ".._.._etc", true},
                   {"C.JPG", "..", false, "_", true}});

  // The date is looked at first: without one, even the `Project` style with "Trip" gives
  // "Undated". With a date but no project, `ProjectYearMonth` drops the project level, whereas
  // `Project` falls back to "Default".
  const struct {
    CaptureDateExportLocationManagerStyle style;
    std::optional<std::string> project;
    bool dated;
    std::string path;
  } cases[] = {
      {CaptureDateExportLocationManagerStyle::Year, {}, true, "2021"},
      {CaptureDateExportLocationManagerStyle::YearMonth, {}, true, "2021/03"},
      {CaptureDateExportLocationManagerStyle::YearMonthDay, {}, true, "2021/03/07"},
      {CaptureDateExportLocationManagerStyle::YearYearMonthDay, {}, true, "2021/2021-03-07"},
      {CaptureDateExportLocationManagerStyle::ProjectYearMonth, "Trip", true, "Trip/2021/03"},
      {CaptureDateExportLocationManagerStyle::ProjectYearMonth, {}, true, "2021/03"},
      {CaptureDateExportLocationManagerStyle::ProjectYearMonthDay, "Trip", true, "Trip/2021/03/07"},
      {CaptureDateExportLocationManagerStyle::Project, {}, true, "Default"},
      {CaptureDateExportLocationManagerStyle::Project, "Trip", false, "Undated"},
      {CaptureDateExportLocationManagerStyle::YearMonthDay, {}, false, "Undated"},
  };
  for (const auto& c : cases) {
    // A fresh manager for each case keeps names from carrying over, so the second step's "/1"
    // comes only from the first step's `X.JPG`.
    Built b;
    CaptureDateExportLocationManager manager(b.builder(), c.style, std::nullopt);
    place(manager, {{"X.JPG", c.project, c.dated, c.path, true}, {"x.jpg", c.project, c.dated, c.path + "/1", true}});
  }
  Built b;
  CaptureDateExportLocationManager dated(b.builder(), CaptureDateExportLocationManagerStyle::YearMonthDay,
                                         std::nullopt);
  // With duplicates ignored, the same name goes back into the folder already open, and nothing new
  // is created.
  place(dated, {{"X.JPG", {}, true, "2021/03/07", true}, {"x.jpg", {}, true, "2021/03/07", false}}, nullptr, true);
}

// The last fraction of a second of a day before 1970 is still that day: the seconds since 1970
// count down there.
TEST(ExportLocations, ATimeBefore1970KeepsItsDaysFolderToItsLastFraction) {
  // The zone has to be set before `mktime` reads local time. It also keeps the value clear of -1,
  // which `mktime` returns on failure and which this very moment would give in UTC.
  const tests::ScopedTimeZone zone("Asia/Tokyo");
  std::tm tm{};
  tm.tm_year = 69;
  tm.tm_mon = 11;
  tm.tm_mday = 31;
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 59;
  tm.tm_isdst = -1;
  // Tokyo is nine hours ahead, so 23:59:59 is -32401 seconds and half a second later is -32400.5.
  // Rounding toward zero gives -32400, midnight on 1 January 1970; only rounding down stays on 31
  // December.
  const Date lastMoment = std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(500);
  Built b;
  CaptureDateExportLocationManager manager(b.builder(), CaptureDateExportLocationManagerStyle::YearMonthDay,
                                           std::nullopt);
  const auto choice = manager.location(Item("IMG_1.JPG", lastMoment), nullptr, false);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->location->relativePath(), "1969/12/31");
}

}  // namespace
}  // namespace tremoline::kit
