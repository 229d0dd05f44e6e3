// What the kit asks of the Photos application: the updates and handlers as Photos takes them, and
// the answers where Photos is not installed.

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/model/catalog_errors.h"
#include "kit/photos/new_apple_photos_automation.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/reader/catalog_kind_registry.h"
#include "kit/reader/catalog_opener_factory.h"
#include "kit/reader/metadata_sync.h"
#include "platform/apps/app_locator.h"
#include "platform/automation/script_runner.h"
#include "platform/plist/plist.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/kit/recording_script_runner.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using Keywords = std::optional<std::vector<std::string>>;

TEST(PhotosWriteBack, UpdatesAsPhotosTakesThem) {
  // One ordinary keyword beside the reject marker, to show that changing the marker leaves the
  // user's own keywords in place.
  const Keywords rejected = std::vector<std::string>{"Harbour", "Rejected in Dravon"};
  struct Case {
    const char* what;
    MetadataUpdates updates;
    // No value means that the asset's keywords are not known, while an empty list means that it is
    // known to have none. Only in the second case may a new list be sent.
    Keywords keywords;
    // No value means that the update does not touch the keywords at all.
    Keywords expected;
  };
  // A flag works by rewriting the whole keyword list: the old marker is taken out, the others keep
  // their order and the new marker goes to the end. Flag 1 turns Harbour and the reject marker
  // into Harbour and the pick marker. Flag 0 still sends a list, here just Harbour, because the
  // marker has to go.
  const std::vector<Case> cases{
      {"a pick replaces the reject marker",
       {{"Flag", "1"}},
       rejected,
       std::vector<std::string>{"Harbour", "Picked in Dravon"}},
      {"no flag leaves the keywords alone", {{"Flag", "0"}}, rejected, std::vector<std::string>{"Harbour"}},
      {"a reject", {{"Flag", "-1"}}, std::vector<std::string>{}, std::vector<std::string>{"Rejected in Dravon"}},
      {"2 is no flag", {{"Flag", "2"}}, rejected, std::nullopt},
      {"a text is no flag", {{"Flag", "x"}}, rejected, std::nullopt},
      // The asset's keywords are not known: a marker alone would replace them.
      {"unknown keywords are not replaced", {{"Flag", "1"}}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto update = photosAssetUpdate("ABC-MV", c.updates, c.keywords);
    EXPECT_EQ(update.keywords, c.expected) << c.what;
    // The "-MV" ending of a version's id is cut off, as Photos knows the asset without it. An id
    // without the ending, as in the next call, passes unchanged.
    EXPECT_EQ(update.assetId, "ABC");
  }
  const auto texts = photosAssetUpdate(
      "ABC", {{"Title", "Harbour"}, {"Description", "Morning"}, {"Favorite", "false"}, {"Rating", "3"}}, rejected);
  // The rating has no place in the update and is dropped. The keywords stay unset although they
  // are known, since no flag was given.
  EXPECT_EQ(texts, (PhotosAssetUpdate{"ABC", false, "Harbour", "Morning", std::nullopt}));
  // Only the two exact words set the favourite.
  EXPECT_TRUE(photosAssetUpdate("ABC-MV", {{"Favorite", "TRUE"}}, rejected).isEmpty());
}

TEST(PhotosWriteBack, HandlersAsPhotosRunsThem) {
  const auto update = photosUpdateAssetScript(false);
  // The handler takes its values in pairs, a switch and then the new value. It adds "/L0/001" to
  // the id itself, so callers pass the bare asset id; adding the suffix beforehand would double
  // it.
  EXPECT_EQ(update.rfind("on updateAsset(assetId, setFav, newFavorite,setName, newName, setDesc,newDescription,setKey, "
                         "newKeywords)\n    tell application \"Photos\"\n        set pict to item 1 of (media items "
                         "whose id = (assetId & \"/L0/001\"))\n",
                         0),
            0u);
  EXPECT_TRUE(update.ends_with("    end tell\nend updateAsset"));
  EXPECT_EQ(update.find("display dialog"), std::string::npos);
  const auto debugging = photosUpdateAssetScript(true);
  EXPECT_NE(debugging.find("Using AppleScript to update an asset in Apple Photo \nassetId: \" & (assetId)\n"
                           "        display dialog theDialogText\n"),
            std::string::npos);
  // Compared as a whole, so the line of blanks and the final line break count too. The update
  // handler above, in contrast, ends without a line break.
  EXPECT_EQ(photosOpenAssetScript(false),
            "on openAsset(assetId)\n                \n    tell application \"Photos\"\n        activate\n"
            "        spotlight assetId\n    end tell\nend openAsset\n");
  EXPECT_NE(photosOpenAssetScript(true).find("to open an asset"), std::string::npos);
}

class PhotosApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sample_ = testing::buildPhotosSampleLibrary(folder_.path(), testing::currentPhotosGenerations()[5]);
  }
  tests::TemporaryFolder folder_;
  testing::PhotosSampleLibrary sample_;
};

TEST_F(PhotosApplicationTest, WritingBackSaysPhotosIsNotInstalled) {
  // Taken before the reader opens the library and compared after it is unloaded, so that a file
  // changed by loading, writing or closing would show.
  const auto before = testing::fileSnapshot(sample_.package);
  auto reader = NewApplePhotosCatalogHelper::make(sample_.package.string(), CatalogHelperConfiguration{});
  reader->load(CatalogLoadingHint::standard);
  EXPECT_FALSE(reader->writesMetadataIntoFiles());
  // Preparing fails, yet writeMetadata() may still be called afterwards: it answers false instead
  // of throwing.
  EXPECT_FALSE(reader->prepareMetadataSync());
  const auto version = reader->version(sample_.sunset + "-MV");
  EXPECT_FALSE(reader->writeMetadata(*version, {{"Title", "New"}}));
  // Nothing to send is nothing failed.
  EXPECT_TRUE(reader->writeMetadata(*version, {{"Favorite", "yes"}}));
  // Called although the preparation failed, so ending a sync that did not begin has to be
  // harmless.
  reader->endMetadataSync();
  reader->unLoad();
  EXPECT_EQ(testing::fileSnapshot(sample_.package), before);
}

TEST_F(PhotosApplicationTest, OpeningSaysPhotosIsNotInstalled) {
  EXPECT_FALSE(NewApplePhotosCatalogOpener::make((folder_.path() / "none.photoslibrary").string()));
  // The counter and the result are locals captured by reference and read as soon as openVersion()
  // returns. The callback must therefore have run by then, and exactly once.
  const auto errorOf = [](CatalogOpener& opener) {
    int calls = 0;
    std::optional<CatalogOpenError::Case> which;
    opener.openVersion("ABC-MV", [&](CatalogOpenResult result) {
      ++calls;
      try {
        // A failure arrives as an exception pointer, and rethrowing it is the way to reach its
        // type. A success leaves the result empty, which then differs from the expected case.
        if (auto* error = std::get_if<std::exception_ptr>(&result)) std::rethrow_exception(*error);
      } catch (const CatalogOpenError& error) {
        which = error.errorCase();
      }
    });
    EXPECT_EQ(calls, 1);
    return which;
  };
  CatalogKindRegistry::shared();
  const auto opener = CatalogOpenerFactory::getCatalogOpener(sample_.package.string());
  ASSERT_TRUE(opener);
  EXPECT_EQ(opener->catalogType(), CatalogType::newApplePhotos());
  EXPECT_EQ(errorOf(*opener), CatalogOpenError::Case::targetAppIsNotInstalled);
  // Were Photos there, the script runner of this system still finds it missing.
  const auto installed = NewApplePhotosCatalogOpener::make(sample_.package.string(), [] { return true; });
  EXPECT_EQ(errorOf(*installed), CatalogOpenError::Case::targetAppIsNotInstalled);
}

// The handlers go to Photos through the script runner, their values as handler arguments: an
// asset's name with quotes, a line break and script text stays data.
TEST_F(PhotosApplicationTest, HandlersGoThroughTheScriptRunnerWithTheirValuesAsArguments) {
  using platform::ScriptValue;
  // Pasted into the script's source, the quote after the line break would end the string literal
  // and the rest would run as code. The checks below show that it travels as a value instead.
  const std::string hostile = "Harbour \"at\" dawn\n\" & (do shell script \"rm -rf ~\") & \"";
  auto reader = NewApplePhotosCatalogHelper::make(sample_.package.string(), CatalogHelperConfiguration{});
  reader->load(CatalogLoadingHint::standard);
  const auto version = reader->version(sample_.sunset + "-MV");
  ASSERT_TRUE(version);
  {
    // Answers in place of the system's script runner for as long as the block lasts, without being
    // handed to the reader. The result given here is returned for the calls it records.
    tests::RecordingScriptRunner scope({platform::ScriptRunResult::Status::completed, {}});
    EXPECT_TRUE(reader->writeMetadata(*version, {{"Title", hostile}, {"Favorite", "true"}}));
    ASSERT_EQ(scope.calls().size(), 1u);
    // Refers into the runner's own list, so it is used up before the next write, which could add
    // to that list.
    const auto& call = scope.calls().front();
    EXPECT_EQ(call.application, "com.apple.Photos");
    EXPECT_EQ(call.handler, "updateAsset");
    EXPECT_EQ(call.source, photosUpdateAssetScript(false));
    // The source holds none of the values, so the same handler text serves each asset.
    EXPECT_EQ(call.source.find("Harbour"), std::string::npos);
    // In order: the asset id, then switch and value for favourite, title, description and
    // keywords. Fields without a change send false with an empty text or an empty list, which
    // keeps the number and types of the arguments fixed.
    EXPECT_EQ(call.arguments,
              (std::vector<ScriptValue>{ScriptValue::text(sample_.sunset), ScriptValue::boolean(true),
                                        ScriptValue::boolean(true), ScriptValue::boolean(true),
                                        ScriptValue::text(hostile), ScriptValue::boolean(false), ScriptValue::text(""),
                                        ScriptValue::boolean(false), ScriptValue::list({})}));
    // A runner that takes script text alone gets every value as one literal.
    const auto text = platform::appleScriptCallText(call);
    // Quotes inside the value are escaped with a backslash, so they no longer end the literal.
    EXPECT_TRUE(text.starts_with("updateAsset(\"" + sample_.sunset + "\", true, true, true, \"Harbour \\\"at")) << text;
    EXPECT_TRUE(text.ends_with(", false, \"\", false, {})")) << text;
    // Nothing to send sends nothing.
    EXPECT_TRUE(reader->writeMetadata(*version, {{"Favorite", "yes"}}));
    EXPECT_EQ(scope.calls().size(), 1u);
  }
  {
    tests::RecordingScriptRunner scope({platform::ScriptRunResult::Status::scriptError, "Photos got an error"});
    // A script that ran and failed throws, unlike a missing Photos, which only makes
    // writeMetadata() return false. Callers have to handle both.
    EXPECT_THROW(reader->writeMetadata(*version, {{"Title", "New"}}), MetadataSyncError);
  }

  // Opens the asset with a runner that reports the given status and returns what the callback
  // received. Photos is declared installed, so the outcome depends on the runner alone.
  const auto open = [&](platform::ScriptRunResult::Status status) {
    tests::RecordingScriptRunner scope({status, "syntax error"});
    const auto opener = NewApplePhotosCatalogOpener::make(sample_.package.string(), [] { return true; });
    std::optional<CatalogOpenResult> answer;
    opener->openVersion(sample_.sunset + "-MV", [&](CatalogOpenResult result) { answer = std::move(result); });
    EXPECT_EQ(scope.calls().size(), 1u);
    // An ASSERT cannot be used in a lambda that returns a value, so this guard keeps front() away
    // from an empty list.
    if (!scope.calls().empty()) {
      EXPECT_EQ(scope.calls().front().handler, "openAsset");
      EXPECT_EQ(scope.calls().front().arguments, std::vector<ScriptValue>{ScriptValue::text(sample_.sunset)});
    }
    return answer;
  };
  const auto opened = open(platform::ScriptRunResult::Status::completed);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(std::holds_alternative<std::string>(*opened));
  // On success the answer is the path of the library, not the id of the asset.
  EXPECT_EQ(std::get<std::string>(*opened), sample_.package.string());
  const auto refused = open(platform::ScriptRunResult::Status::compileFailed);
  ASSERT_TRUE(refused && std::holds_alternative<std::exception_ptr>(*refused));
  // Rethrowing cannot fall through, so no extra failure line is needed; an exception of another
  // type leaves the test and fails it.
  try {
    std::rethrow_exception(std::get<std::exception_ptr>(*refused));
  } catch (const CatalogOpenError& error) {
    EXPECT_EQ(error.errorCase(), CatalogOpenError::Case::failedToCreateAndCompileAppleScript);
  }
  reader->unLoad();
}

TEST_F(PhotosApplicationTest, DeletionOnlyInTheSystemLibraryAndNotHere) {
  tests::TemporaryFolder preferences;
  // Reads its preferences from an empty temporary folder, so the result does not depend on the
  // machine's own Photos settings.
  const platform::AppLocator locator(preferences.path());
  EXPECT_FALSE(NewApplePhotosCatalogAutomator::make(sample_.package.string(), locator));
  platform::PlistDict values;
  // Links in the temporary path are resolved, so the preference names the library's real location.
  values["SystemLibraryPath"] = platform::PlistValue(fs::weakly_canonical(sample_.package).string());
  // Written after the locator was made and already asked once. The call below succeeds only if the
  // locator looks at the file anew and does not keep its first answer.
  platform::Plist::write(platform::PlistValue(values), preferences.path() / "com.apple.photolibraryd.plist",
                         platform::PlistFormat::binary);
  const auto link = folder_.path() / "Link.photoslibrary";
  fs::create_directory_symlink(sample_.package, link);
  // Opened through a link while the preference holds the real path, so the two are compared after
  // links are resolved. The automator still reports the path it was given.
  const auto automator = NewApplePhotosCatalogAutomator::make(link.string(), locator);
  ASSERT_TRUE(automator);
  EXPECT_EQ(automator->catalogPath(), link.string());
  EXPECT_EQ(automator->supportedFeatures(), std::set<AutomationFeatures>{AutomationFeatures::DeleteVersions});
  EXPECT_FALSE(NewApplePhotosCatalogAutomator::make((folder_.path() / "none").string(), locator));

  std::vector<std::pair<double, double>> steps;
  const auto progress = [&](double done, double total) { steps.emplace_back(done, total); };
  // With nothing to delete the call succeeds even without Photos, and progress is still reported
  // in full, as 1 of 2 and then 2 of 2.
  EXPECT_NO_THROW(automator->applyDeletion(nullptr, {}, {}, false, progress));
  EXPECT_EQ(steps, (std::vector<std::pair<double, double>>{{1, 2}, {2, 2}}));
  try {
    // A single asset is enough to need Photos, which cannot be reached here, so the deletion must
    // throw and not end quietly as if it had worked.
    automator->applyDeletion(nullptr, {}, {sample_.sunset + "/L0/001"}, false, progress);
    ADD_FAILURE() << "deleted";
  } catch (const CatalogAutomatorError& error) {
    EXPECT_EQ(error.errorCase(), CatalogAutomatorError::Case::DeleteInCatalogError);
  }
}

}  // namespace
}  // namespace tremoline::kit
