// The reader's load reads the catalog's structure with several scans at once, each on a connection
// of its own: what they give, and the order of the issues they note, is the same on every load.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "support/kit/lightroom/lightroom_structure_catalog.h"
#include "support/kit/lightroom/loaded_lightroom_reader.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using Kind = LightroomReadingIssue::Kind;

std::vector<std::string> issueLines(LightroomCatalogHelper& reader) {
  std::vector<std::string> lines;
  for (const auto& issue : reader.readingIssues())
    lines.push_back(std::to_string(static_cast<int>(issue.kind)) + "|" + issue.objectId + "|" + issue.message);
  return lines;
}

// Everything the load's scans leave in the reader, in an order of its own.
std::vector<std::string> structureLines(LightroomCatalogHelper& reader) {
  auto lines = issueLines(reader);
  auto keywords = reader.keywordManager()->allKeywords();
  std::vector<std::string> tree;
  for (const auto& keyword : keywords)
    tree.push_back("keyword|" + std::to_string(keyword.id) + "|" + keyword.uuid() + "|" + keyword.name.value_or("") +
                   "|" + (keyword.parent ? std::to_string(*keyword.parent) : "-") +
                   (keyword.isReferenced ? "|tagged" : ""));
  std::sort(tree.begin(), tree.end());
  lines.insert(lines.end(), tree.begin(), tree.end());
  for (const auto& id : reader.folderIds()) {
    const auto folder = std::dynamic_pointer_cast<LightroomOrganizationFolder>(reader.folder(id));
    if (!folder) {
      lines.push_back("folder|" + id + "|missing");
      continue;
    }
    lines.push_back("folder|" + id + "|" + folder->_name + "|" + folder->_parentUuid.value_or("-"));
  }
  for (const auto& face : reader.detectedFaces()) {
    const auto* lightroom = dynamic_cast<const LightroomDetectedFace*>(face.get());
    lines.push_back("face|" + (lightroom ? lightroom->versionId() : "?") + "|" + face->faceUuid());
  }
  for (const auto& id : reader.masterIds()) lines.push_back("master|" + id);
  return lines;
}

TEST(LightroomStructureScans, TheLoadNotesEachKindOfIssueInTheCatalogsOrder) {
  tests::TemporaryFolder folder;
  const auto reader = tests::loadedLightroomReaderWithoutFiles(testing::buildStructureLightroomCatalog(folder.path()));
  const auto issues = reader->readingIssues();
  // The collections that are no albums first, then the labels of images and of collections, the
  // capture times and the ratings: each kind in the order of its rows.
  std::vector<std::string> expected = {"quick collection", "Fotobuch 1", "Fotobuch 2", "Fotobuch 3"};
  std::vector<std::string> labels, times, ratings;
  for (int n = 1; n <= 60; ++n) {
    const std::string name = (n % 2 == 0   ? "IMG_" + std::to_string(n)
                              : n % 3 == 0 ? "京都_" + std::to_string(n)
                                           : "Cafe\xCC\x81_" + std::to_string(n)) +
                             (n % 7 == 0 ? ".CR2" : ".jpg");
    if (n % 3 == 0) expected.push_back(name + ": label \"Kunde " + std::to_string(n) + "\"");
    if (n % 4 == 0) times.push_back(name + ": capture time \"gestern Abend\"");
    if (n % 5 == 0) ratings.push_back(name);
  }
  for (const auto* set : {"Reisen", "2023", "日本", "Kyo\xCC\x84to", "Tag 1"})
    expected.push_back(std::string(set) + ": label \"Rot\"");
  expected.insert(expected.end(), times.begin(), times.end());
  expected.insert(expected.end(), ratings.begin(), ratings.end());
  std::vector<std::string> ids;
  for (const auto& issue : issues) ids.push_back(issue.objectId);
  EXPECT_EQ(ids, expected);
  ASSERT_EQ(issues.size(), expected.size());
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(issues[i].kind, Kind::notCarried) << ids[i];
  for (std::size_t i = 4; i < issues.size(); ++i) EXPECT_EQ(issues[i].kind, Kind::valueLost) << ids[i];

  // The other scans' results are all there.
  EXPECT_EQ(reader->keywordManager()->keywordCount(), 26u);
  EXPECT_EQ(reader->folderIds().size(), 5u);
  EXPECT_EQ(reader->detectedFaces().size(), 10u);
  const auto masters = reader->masterIds();
  EXPECT_EQ(masters.size(), 60u + 8u) << "each of the 8 RAW files brings its JPEG as a master";
}

TEST(LightroomStructureScans, EveryLoadReadsTheSameStructure) {
  tests::TemporaryFolder folder;
  const auto catalog = testing::buildStructureLightroomCatalog(folder.path());
  const auto first = structureLines(*tests::loadedLightroomReaderWithoutFiles(catalog));
  ASSERT_FALSE(first.empty());
  for (int load = 0; load < 12; ++load)
    ASSERT_EQ(structureLines(*tests::loadedLightroomReaderWithoutFiles(catalog)), first) << "load " << load;

  // A load after an unload replaces what the first read (issues, faces) instead of adding to it.
  const auto reader = tests::loadedLightroomReaderWithoutFiles(catalog);
  reader->unLoad();
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(structureLines(*reader), first);
}

}  // namespace
}  // namespace tremoline::kit
