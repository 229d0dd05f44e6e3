// `convert --to luminar4|luminarai|luminarneo` from the command line: the catalog folder it leaves,
// its summary, and the options that are usage errors there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

using Run = tremoline::tests::CliRun;

// The binary run in `folder`, its logs there too.
Run tremoline(const fs::path& folder, const std::vector<std::string>& arguments) {
  return tremoline::tests::runCli({folder, tremoline::tests::stateBelow(folder)}, arguments);
}

// Missing parent folders are created first, so a caller can name a path in a tree that does not
// exist yet. `date` is written as EXIF does, "YYYY:MM:DD HH:MM:SS".
void writeJpeg(const fs::path& path, const char* date) {
  fs::create_directories(path.parent_path());
  const auto bytes = tremoline::testing::datedJpeg(date, std::nullopt);
  // The stream is a temporary: it closes at the end of this statement, so the file is complete
  // before the program is started on it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(CliLuminar, EachGenerationIsWrittenFromAFolderTree) {
  tremoline::tests::TemporaryFolder folder;
  writeJpeg(folder.path() / "Trip" / "a.jpg", "2021:03:07 10:00:00");
  writeJpeg(folder.path() / "Trip" / "b.jpg", "2021:04:01 09:30:00");
  const struct {
    const char* name;
    const char* extension;
    const char* kind;
  } generations[] = {{"luminar4", ".luminar", "Luminar 4"},
                     {"luminarai", ".luminarai", "Luminar AI"},
                     {"luminarneo", ".luminarneo", "Luminar Neo"}};
  // The three runs share one source tree, but each writes below its own `--out` folder, so no
  // check can pass on another generation's files. The checks are EXPECTs, so a failing generation
  // does not keep the next from running.
  for (const auto& g : generations) {
    const auto out = folder.path() / g.name;
    const auto run = tremoline(folder.path(), {"convert", "Trip", "--to", g.name, "--out", out.string()});
    EXPECT_EQ(run.status, 0) << g.name << ": " << run.err;
    // The source folder's name is used twice, for the catalog's folder and for its file: `Trip` to
    // luminar4 gives `luminar4/Trip/Trip.luminar`.
    EXPECT_TRUE(fs::is_regular_file(out / "Trip" / (std::string("Trip") + g.extension))) << run.err;
    EXPECT_TRUE(fs::is_regular_file(out / "Trip" / "migration_db.db"));
    EXPECT_TRUE(fs::is_directory(out / "Trip" / "History" / "resources"));
    // The pane's defaults: the masters are copied, by year and month.
    EXPECT_TRUE(fs::is_regular_file(out / "Masters" / "2021" / "03" / "a.jpg")) << run.err;
    EXPECT_NE(run.err.find(std::string("Converted everything into the ") + g.kind + " catalog"), std::string::npos)
        << run.err;
    // Reading the catalog back with the program itself asks more than that the file exists: `dump`
    // has to end with status 0 on it.
    const auto dump = tremoline(folder.path(), {"dump", (out / "Trip" / (std::string("Trip") + g.extension)).string()});
    EXPECT_EQ(dump.status, 0) << dump.err;
  }
}

// Luminar Neo gets no edit history: a run with edited photos says how many arrive unedited, and
// ends incomplete; Luminar AI carries the same edit.
TEST(CliLuminar, NeoSaysWhichEditsItDoesNotCarry) {
  tremoline::tests::TemporaryFolder folder;
  writeJpeg(folder.path() / "Trip" / "a.jpg", "2021:03:07 10:00:00");
  writeJpeg(folder.path() / "Trip" / "b.jpg", "2021:04:01 09:30:00");
  // The sidecar shares its stem with `a.jpg` alone, so of the two photos one is edited and `b.jpg`
  // stays plain. That is why the count expected below is 1 version.
  std::ofstream(folder.path() / "Trip" / "a.xmp")
      << "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
         "crs:Version=\"16.0\" crs:ProcessVersion=\"11.0\" crs:Exposure2012=\"+0.50\" crs:HasSettings=\"True\"/>"
         "</rdf:RDF></x:xmpmeta>";
  const auto neo = tremoline(folder.path(), {"convert", "Trip", "--to", "luminarneo", "--out", "neo"});
  // Status 3 is a conversion that finished with something left out, distinct from 0 for a full one
  // and 2 for a usage error.
  EXPECT_EQ(neo.status, 3) << neo.err;
  EXPECT_NE(neo.err.find("edits not carried: 1 version"), std::string::npos) << neo.err;
  EXPECT_NE(neo.err.find("Converted with items left out"), std::string::npos) << neo.err;
  // The same tree and sidecar go to the other target, so the differing status and message come
  // from the target and not from the input.
  const auto ai = tremoline(folder.path(), {"convert", "Trip", "--to", "luminarai", "--out", "ai"});
  EXPECT_EQ(ai.status, 0) << ai.err;
  EXPECT_EQ(ai.err.find("edits not carried"), std::string::npos) << ai.err;
}

TEST(CliLuminar, OptionsWithoutEffectAreUsageErrors) {
  tremoline::tests::TemporaryFolder folder;
  writeJpeg(folder.path() / "Trip" / "a.jpg", "2021:03:07 10:00:00");
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--reference-folders"}, "--reference-folders has no effect"},
      {{"--xmp"}, "--xmp has no effect for --to luminar4"},
      {{"--lightroom-version", "v12"}, "--lightroom-version has no effect"},
  };
  for (const auto& c : cases) {
    // Without the extra option this is a conversion that succeeds in the first test, so status 2
    // can be laid to the appended arguments.
    std::vector<std::string> arguments{"convert", "Trip", "--to", "luminar4", "--out", "out"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto run = tremoline(folder.path(), arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The refusal has to come before any catalog is written. The cases share `out`, so a folder
    // left by one would also fail those after it.
    EXPECT_FALSE(fs::exists(folder.path() / "out" / "Trip"));
  }
  // With --reference the folders of the masters are kept as the catalog's own.
  const auto referenced = tremoline(
      folder.path(), {"convert", "Trip", "--to", "luminar4", "--out", "ref", "--reference", "--reference-folders"});
  // The option refused in the loop is accepted here because `--reference` accompanies it. This run
  // also has to come before the next one, which takes the catalog it leaves in `ref` as its
  // source.
  EXPECT_EQ(referenced.status, 0) << referenced.err;
  // A Luminar source's versions are Luminar images already: it has no previews to import.
  const auto source = folder.path() / "ref" / "Trip" / "Trip.luminar";
  const auto previews = tremoline(
      folder.path(), {"convert", source.string(), "--to", "luminarai", "--out", "ai", "--previews", "always"});
  EXPECT_EQ(previews.status, 2) << previews.err;
  EXPECT_NE(previews.err.find("--previews has no effect"), std::string::npos) << previews.err;
}

}  // namespace
