// Choosing the opener of a path.

#include "kit/reader/catalog_opener_factory.h"

#include <gtest/gtest.h>

#include "kit/model/catalog_errors.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using Kind = CatalogOpenerKind;

// Test double that keeps the path its factory function received, so the test can read it back
// through path(). openVersion ignores the version and calls the completion before returning, with
// that same path as the result.
class RecordingOpener final : public CatalogOpener {
 public:
  explicit RecordingOpener(std::string path) : path_(std::move(path)) {}
  CatalogType catalogType() const override { return CatalogType::lightroom(); }
  void openVersion(const std::string&, std::function<void(CatalogOpenResult)> completion) override {
    completion(path_);
  }
  bool isCatalogOpenInApp() const override { return false; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(CatalogOpenerFactory, KindsByPath) {
  testing::TempFolder folder;
  fs::create_directories(folder / "Lib.photoslibrary");
  fs::create_directories(folder / "Old.migratedphotolibrary");
  fs::create_directories(folder / "Cat.cocatalog");
  fs::create_directories(folder / "Plain");
  fs::create_directories(folder / "Lib.aplibrary");
  // The folder name Session has no extension to go by; the .cosessiondb file inside is what sets
  // it apart from Plain, which is refused below.
  testing::writeFile(folder / "Session" / "Session.cosessiondb", "db");
  testing::writeFile(folder / "a.lrcat", "x");
  testing::writeFile(folder / "b.LRCAT", "x");
  testing::writeFile(folder / "c.luminarneo", "x");
  testing::writeFile(folder / "photo.jpg", "x");
  testing::writeFile(folder / "notes.txt", "x");

  const struct {
    const char* name;
    // An empty optional means the path is recognised but has no opener kind. That differs from an
    // unsupported path, for which openerKind throws.
    std::optional<Kind> kind;
  } cases[] = {
      {"Lib.photoslibrary", Kind::newApplePhotos},
      {"Old.migratedphotolibrary", std::nullopt},
      {"Cat.cocatalog", Kind::captureOne},
      {"Session", Kind::captureOneSession},
      {"a.lrcat", Kind::lightroom},
      {"c.luminarneo", Kind::luminarNeo},
      {"photo.jpg", Kind::fileSystem},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CatalogOpenerFactory::openerKind((folder / c.name).string()), c.kind) << c.name;
  }
  // The optional second argument receives the path to open, which for a session is the database
  // inside the folder and not the folder passed in.
  std::string openerPath;
  CatalogOpenerFactory::openerKind((folder / "Session").string(), &openerPath);
  EXPECT_EQ(openerPath, (folder / "Session" / "Session.cosessiondb").string());

  // b.LRCAT differs from the accepted a.lrcat in the case of its extension, so this pins matching
  // as case-sensitive.
  for (const char* unsupported : {"Plain", "b.LRCAT", "notes.txt"}) {
    try {
      CatalogOpenerFactory::openerKind((folder / unsupported).string());
      // Reached only if nothing was thrown. FAIL returns from the test body, so the remaining
      // checks are then skipped.
      FAIL() << unsupported;
    } catch (const CatalogError& e) {
      EXPECT_EQ(e.errorCase(), CatalogError::Case::unsupportedCatalogType) << unsupported;
    }
  }
  try {
    // The extension is a supported one, so the error has to come from the file being absent:
    // cannotLoad, not unsupportedCatalogType.
    CatalogOpenerFactory::openerKind((folder / "missing.lrcat").string());
    FAIL();
  } catch (const CatalogError& e) {
    EXPECT_EQ(e.errorCase(), CatalogError::Case::cannotLoad);
    EXPECT_EQ(e.payload(), "No file at specified path.");
  }

  // Recognised, but no application opens it: no opener, no error.
  EXPECT_EQ(CatalogOpenerFactory::getCatalogOpener((folder / "Old.migratedphotolibrary").string()), nullptr);
  // The kinds' own openers are there without anything else having used the kit first.
  auto aperture = CatalogOpenerFactory::getCatalogOpener((folder / "Lib.aplibrary").string());
  // ASSERT rather than EXPECT, because the next line dereferences the pointer.
  ASSERT_TRUE(aperture);
  EXPECT_EQ(aperture->catalogType(), CatalogType::aperture());
  // Must precede the a.lrcat lookup: the static_cast below is valid only if this function built
  // the opener.
  CatalogOpenerFactory::registerOpener(Kind::lightroom,
                                       [](const std::string& path) { return std::make_unique<RecordingOpener>(path); });
  auto opener = CatalogOpenerFactory::getCatalogOpener((folder / "a.lrcat").string());
  ASSERT_TRUE(opener);
  EXPECT_EQ(static_cast<RecordingOpener&>(*opener).path(), (folder / "a.lrcat").string());

  EXPECT_EQ(CatalogOpenerActionStatus::ok().description(), "OK (error = -)");
  // The text in brackets is the what() of the wrapped exception; with no error, a dash takes its
  // place.
  EXPECT_EQ(CatalogOpenerActionStatus::error(std::make_exception_ptr(std::runtime_error("boom"))).description(),
            "Error (error = boom)");
}

}  // namespace
}  // namespace tremoline::kit
