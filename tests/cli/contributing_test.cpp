// The developer scripts the docs name, held against the scripts themselves: each named one exists
// and parses, its documented arguments are accepted, and the benchmarks run end to end on this
// build at a small size. The sanitizer and fuzzer scripts run end to end on their smallest target:
// the whole tree under them takes too long for a test.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace {

namespace fs = std::filesystem;
using tremoline::tests::readText;

const fs::path source = TREMOLINE_SOURCE_DIR;

struct ScriptRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `command` (a shell line) in the checkout, its output in files under `folder`.
ScriptRun runScript(const fs::path& folder, const std::string& command) {
  const auto out = folder / "out.txt";
  const auto err = folder / "err.txt";
  const std::string line =
      "cd '" + source.string() + "' && (" + command + ") >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
  const int raw = std::system(line.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(out), readText(err)};
}

// Every "scripts/NAME.sh" the README and the developer docs mention.
std::set<std::string> documentedScripts() {
  std::set<std::string> scripts;
  std::vector<fs::path> documents{source / "README.md"};
  for (const auto& entry : fs::recursive_directory_iterator(source / "docs"))
    if (entry.path().extension() == ".md") documents.push_back(entry.path());
  const std::regex name(R"(scripts/([A-Za-z0-9_-]+\.sh))");
  for (const auto& document : documents) {
    const auto text = readText(document);
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) scripts.insert((*it)[1]);
  }
  return scripts;
}

TEST(ContributingScripts, EveryScriptTheDocsNameExistsIsExecutableAndParses) {
  tremoline::tests::TemporaryFolder folder;
  const auto scripts = documentedScripts();
  for (const char* expected : {"setup.sh", "test.sh", "sanitize.sh", "clang-check.sh", "fuzz.sh", "bench.sh"})
    EXPECT_TRUE(scripts.count(expected)) << expected << " is no longer named by the docs";
  for (const auto& script : scripts) {
    const auto path = source / "scripts" / script;
    ASSERT_TRUE(fs::is_regular_file(path)) << "the docs name scripts/" << script << ", which does not exist";
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << script;
    const auto syntax = runScript(folder.path(), "bash -n scripts/" + script);
    EXPECT_EQ(syntax.status, 0) << script << ": " << syntax.err;
  }
}

TEST(ContributingScripts, FuzzListsItsTargetsAndRefusesAnUnknownOneBeforeBuilding) {
  tremoline::tests::TemporaryFolder folder;
  std::set<std::string> targets;
  for (const auto& entry : fs::directory_iterator(source / "tests" / "fuzz")) {
    const auto name = entry.path().filename().string();
    if (name.size() > 9 && name.ends_with("_fuzz.cpp")) targets.insert(name.substr(0, name.size() - 9));
  }
  ASSERT_FALSE(targets.empty());

  const auto list = runScript(folder.path(), "scripts/fuzz.sh list");
  ASSERT_EQ(list.status, 0) << list.err;
  std::set<std::string> listed;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) listed.insert(line);
  EXPECT_EQ(listed, targets);

  // The docs' own example target is one of them.
  EXPECT_TRUE(targets.count("develop_settings"));

  const auto usage = runScript(folder.path(), "scripts/fuzz.sh");
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.out.find("scripts/fuzz.sh TARGET [SECONDS]"), std::string::npos) << usage.out;

  // A misspelt target is refused at once, not after a whole clang build.
  const auto unknown = runScript(folder.path(), "JOBS=1 scripts/fuzz.sh no_such_target 1");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("no fuzz target no_such_target"), std::string::npos) << unknown.err;
  EXPECT_FALSE(fs::exists(folder.path() / "build-fuzz"));
}

// Each builds only the plist decoder and its replay or fuzzing driver, in folders of this build that
// later runs take up again.
TEST(ContributingScripts, SanitizersAndTheFuzzerRunEndToEndOnTheSmallestTarget) {
  tremoline::tests::TemporaryFolder folder;
  const auto builds = fs::path(TREMOLINE_BINARY_DIR) / "script-checks";

  const auto sanitized = runScript(folder.path(), "JOBS=2 BUILD_DIR='" + (builds / "asan").string() +
                                                      "' TARGETS=fuzz_plist scripts/sanitize.sh -R '^fuzz[.]plist$'");
  ASSERT_EQ(sanitized.status, 0) << sanitized.out << sanitized.err;
  EXPECT_NE(sanitized.out.find("100% tests passed, 0 tests failed out of 1"), std::string::npos) << sanitized.out;

  const auto fuzzed =
      runScript(folder.path(), "JOBS=2 BUILD_DIR='" + (builds / "fuzz").string() + "' scripts/fuzz.sh plist 3");
  ASSERT_EQ(fuzzed.status, 0) << fuzzed.out << fuzzed.err;
  EXPECT_NE(fuzzed.out.find("== plist, 3 s"), std::string::npos) << fuzzed.out;
  EXPECT_TRUE(std::regex_search(fuzzed.err, std::regex(R"(Done [0-9]+ runs in [0-9]+ second)"))) << fuzzed.err;
  // What the run learnt stays in its build, not in the checkout.
  EXPECT_TRUE(fs::is_directory(builds / "fuzz" / "corpus" / "plist"));
}

// The benchmark scripts on this build, at sizes small enough for a test: each figure comes with its
// floor and ratio, as the docs say.
TEST(ContributingScripts, BenchmarksRunOnThisBuildAndPrintEachFigureBesideItsFloor) {
  tremoline::tests::TemporaryFolder folder;
  const std::string environment = "TREMOLINE_BUILT=1 BUILD_DIR='" + std::string(TREMOLINE_BINARY_DIR) +
                                  "' TREMOLINE_BENCH_CACHE='" + (folder.path() / "cache").string() + "' ";

  const auto bench =
      runScript(folder.path(), environment + "scripts/bench.sh dump 300 && " + environment +
                                   "scripts/bench.sh info 300 && " + environment + "scripts/bench.sh iview 300");
  ASSERT_EQ(bench.status, 0) << bench.out << bench.err;
  for (const char* figure : {"dump --versions --json 300", "info 300", "iview info 300", "iview dump 300"}) {
    const std::regex line(std::string(figure) + R"( +[0-9.]+ s  peak +[0-9]+ MiB  floor +[0-9.]+ s  ratio +[0-9.]+)");
    EXPECT_TRUE(std::regex_search(bench.out, line)) << figure << " missing from:\n" << bench.out;
  }

  const auto trees = runScript(folder.path(), environment + "scripts/folder_bench.sh 20");
  ASSERT_EQ(trees.status, 0) << trees.out << trees.err;
  EXPECT_NE(trees.out.find("tree: 20 images"), std::string::npos) << trees.out;
  EXPECT_TRUE(std::regex_search(
      trees.out, std::regex(R"(convert, flat, --xmp: +[0-9.]+ s, writer -?[0-9.]+ s = -?[0-9.]+x cp -r)")))
      << trees.out;
}

}  // namespace
