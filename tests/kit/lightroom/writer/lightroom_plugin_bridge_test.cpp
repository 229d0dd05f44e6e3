/*
 * Tests the file-based channel to the Lightroom plug-in, the installer that puts the plug-in in
 * place, and the opener built on the channel. A command writes a list file, then a trigger; the
 * plug-in takes the trigger, reads the list and leaves an answer, for which the command waits up
 * to its timeout. A thread in the test plays the plug-in, so where none runs, a command ends in a
 * timeout. The installer tests work on a made-up home folder, and the opener tests check how
 * bridge errors turn into catalog errors.
 */
#include "kit/lightroom/bridge/lightroom_plugin_bridge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "kit/lightroom/bridge/lightroom_catalog_opener.h"
#include "kit/lightroom/bridge/lightroom_plugin_installer.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_kind_registry.h"
#include "support/file_text.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::TemporaryFolder;
using Case = LightroomPlugInError::Case;

// Makes the parent folders as needed and replaces what the file held. The stream is a temporary,
// so the file is flushed and closed when the function returns.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Plays the plug-in: takes each trigger away, keeps the list it found, and answers.
class FakePlugIn {
 public:
  // The thread starts in the constructor's body, when all members, the stop flag and the mutex
  // included, already exist. It holds this, so the object must stay where it was built.
  FakePlugIn(fs::path folder, std::string reply) : folder_(std::move(folder)), reply_(std::move(reply)) {
    thread_ = std::thread([this] {
      while (!stop_) {
        std::error_code ignored;
        // The file calls in the loop take an error code because a file may vanish between two of
        // them, and an exception leaving the thread would end the whole test program.
        if (fs::exists(folder_ / "dravon-trigger", ignored)) {
          triggerSize_ = static_cast<long>(fs::file_size(folder_ / "dravon-trigger", ignored));
          fs::remove(folder_ / "dravon-trigger", ignored);
          {
            std::lock_guard lock(mutex_);
            // The list is read after the trigger was seen, so this works only if the bridge has
            // the full list in place before it sets the trigger. It is stored before the answer
            // goes out, so a test finds it once the command has returned.
            lists_.push_back(tests::readText(folder_ / "dravon-files"));
          }
          // The answer is written under another name and then renamed, so the bridge sees either
          // no answer or a whole one, never half a line.
          writeFile(folder_ / ".answer", reply_);
          fs::rename(folder_ / ".answer", folder_ / "dravon-answer", ignored);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~FakePlugIn() {
    // The loop looks at the flag once a round, so the join takes about one pause. Without the
    // join, destroying a running thread would terminate the program.
    stop_ = true;
    thread_.join();
  }
  // Read after the command returned: the plug-in had answered by then (seen through the files
  // only, hence the lock).
  std::vector<std::string> lists() const {
    std::lock_guard lock(mutex_);
    return lists_;
  }
  long triggerSize() const { return triggerSize_; }

 private:
  fs::path folder_;
  std::string reply_;
  mutable std::mutex mutex_;
  std::vector<std::string> lists_;
  // The value -1 means that no trigger has been seen. A later trigger overwrites the size, so a
  // test sees that of the last one; 0 stands for an empty trigger file.
  std::atomic<long> triggerSize_{-1};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(LightroomPlugInBridge, CommandListsAreByteExact) {
  TemporaryFolder temporary;
  const fs::path folder = temporary.path() / "bridge";
  // The ten seconds are a limit, not a wait: the fake plug-in looks every 5 milliseconds, and a
  // command returns when its answer is there.
  LightroomPlugInBridge helper(folder, std::chrono::seconds(10));
  // The bridge folder is made private before anything is written into it.
  helper.createIndicator();
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  FakePlugIn plugin(folder, "OK\n");

  helper.importFiles({});
  helper.importFiles({"/a/x.jpg", "/b/y.mov"});
  helper.addDeleteFiles({"P"});
  helper.addDeleteFiles({});
  helper.openVersion("X");
  helper.createPreviews({"/Volumes/My Disk/Über photo.jpg", "/p/b.dng"});
  // Entries are joined by newlines and the text ends in one, so an import of nothing is a single
  // newline. Deleting adds a closing PROCESSDELT: line after the entries; with no entries the
  // empty first line stays, which gives "\nPROCESSDELT:\n". Paths go out as they are, spaces and
  // UTF-8 included, without quoting.
  const std::vector<std::string> expected = {
      "\n",
      "IMPORTFILES:/a/x.jpg\nIMPORTFILES:/b/y.mov\n",
      "ADDDELFILES:P\nPROCESSDELT:\n",
      "\nPROCESSDELT:\n",
      "OPENVERSION:X\n",
      "CREAPREVIEW:/Volumes/My Disk/Über photo.jpg\nCREAPREVIEW:/p/b.dng\n",
  };
  EXPECT_EQ(plugin.lists(), expected);
  EXPECT_EQ(plugin.triggerSize(), 0);
  // Only the bridge's own names are left: no temporary file, the answer taken away.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  // The list file stays after a command and is replaced by the next one; the trigger and the
  // answer are gone.
  EXPECT_EQ(names, (std::set<std::string>{"dravon-files", "dravon-indicator"}));
}

TEST(LightroomPlugInBridge, ArgumentsWithControlCharactersAreRefusedBeforeAnyWrite) {
  TemporaryFolder temporary;
  const fs::path folder = temporary.path() / "bridge";
  LightroomPlugInBridge helper(folder, std::chrono::milliseconds(100));
  // The list has one command a line, so a line break inside an argument would begin another
  // command. The string with a NUL needs its length of 4, as the literal alone would end at the
  // NUL. The last entry holds bytes that are not valid UTF-8.
  const std::string bad[] = {"/a\nOPENVERSION:Y", "/a\rb",     "/a\tb", std::string("/a\0b", 4), "/a\x7f",
                             "/a\x1b[2J",         "/a\xff\xfe"};
  for (const auto& argument : bad) {
    for (int command = 0; command < 4; ++command) {
      try {
        switch (command) {
          case 0:
            // The bad path follows a good one, so the arguments must all be checked before the
            // first is written.
            helper.importFiles({"/fine.jpg", argument});
            break;
          case 1:
            helper.addDeleteFiles({argument});
            break;
          case 2:
            helper.createPreviews({argument});
            break;
          default:
            helper.openVersion(argument);
        }
        // Reached only if the command returned without throwing. The message comes from here, so
        // the loop goes on with the remaining commands and arguments.
        ADD_FAILURE() << "accepted " << argument;
      } catch (const LightroomPlugInError& error) {
        EXPECT_EQ(error.which(), Case::invalidArgument);
      }
    }
  }
  // An empty identifier is refused as well, though it holds no control character.
  EXPECT_THROW(helper.openVersion(""), LightroomPlugInError);
  EXPECT_FALSE(fs::exists(folder / "dravon-files"));
  EXPECT_FALSE(fs::exists(folder / "dravon-trigger"));
}

TEST(LightroomPlugInBridge, NoAnswerIsAnErrorAndTheCommandIsWithdrawn) {
  TemporaryFolder temporary;
  const fs::path folder = temporary.path() / "bridge";
  LightroomPlugInBridge helper(folder, std::chrono::milliseconds(150));
  // An answer left over from an earlier command is not taken for this one.
  fs::create_directory(folder);
  // The folder is made by hand here, so it needs the owner-only permissions that the bridge
  // demands of a folder it finds.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  writeFile(folder / "dravon-answer", "OK\n");
  try {
    helper.openVersion("X");
    FAIL() << "a command without answer must fail";
  } catch (const LightroomPlugInError& error) {
    EXPECT_EQ(error.which(), Case::noAnswer);
  }
  // The list remains, but with the trigger gone a plug-in that wakes up later does not carry out a
  // command already reported as failed.
  EXPECT_EQ(tests::readText(folder / "dravon-files"), "OPENVERSION:X\n");
  EXPECT_FALSE(fs::exists(folder / "dravon-trigger"));
  EXPECT_FALSE(fs::exists(folder / "dravon-answer"));
}

TEST(LightroomPlugInBridge, AFailureAnswerCarriesThePlugInsMessage) {
  TemporaryFolder temporary;
  const fs::path folder = temporary.path() / "bridge";
  LightroomPlugInBridge helper(folder, std::chrono::seconds(10));
  helper.createIndicator();
  FakePlugIn plugin(folder, "ERROR:no photo with the identifier X\n");
  try {
    helper.openVersion("X");
    FAIL() << "a failure answer must fail";
  } catch (const LightroomPlugInError& error) {
    EXPECT_EQ(error.which(), Case::pluginFailed);
    // The detail is the answer without its ERROR: prefix and without the closing newline.
    EXPECT_EQ(error.detail(), "no photo with the identifier X");
  }
}

// Three things at the folder's path are refused: a folder that others can read, a link to a
// folder, and a plain file. Both commands and the indicator go through this check.
TEST(LightroomPlugInBridge, OnlyAPrivateFolderOfThisUserIsUsed) {
  TemporaryFolder temporary;
  const fs::path open = temporary.path() / "open";
  fs::create_directory(open);
  // Owner, group and others add up to 0755. The mode is set explicitly because what
  // create_directory gives depends on the process's umask.
  fs::permissions(open,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  fs::perm_options::replace);
  const fs::path target = temporary.path() / "private";
  fs::create_directory(target);
  // The link's target is private and would be accepted under its own path, so the link itself is
  // what the refusal rests on.
  fs::permissions(target, fs::perms::owner_all, fs::perm_options::replace);
  const fs::path link = temporary.path() / "link";
  fs::create_directory_symlink(target, link);
  const fs::path file = temporary.path() / "file";
  writeFile(file, "");
  for (const auto& folder : {open, link, file}) {
    LightroomPlugInBridge helper(folder, std::chrono::milliseconds(50));
    try {
      helper.importFiles({"/a.jpg"});
      ADD_FAILURE() << folder;
    } catch (const LightroomPlugInError& error) {
      EXPECT_EQ(error.which(), Case::unsafeFolder) << folder;
    }
    EXPECT_THROW(helper.createIndicator(), LightroomPlugInError);
  }
  // A refusal comes before the first write: neither the folder behind the link nor the open one
  // has gained a file.
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_TRUE(fs::is_empty(open));

  // A file at the list's name that is a link is replaced, not written through.
  const fs::path folder = temporary.path() / "bridge";
  LightroomPlugInBridge helper(folder, std::chrono::milliseconds(50));
  helper.createIndicator();
  const fs::path victim = temporary.path() / "victim";
  writeFile(victim, "keep");
  fs::create_symlink(victim, folder / "dravon-files");
  // No plug-in runs here, so the command fails for want of an answer after 50 milliseconds. By
  // then the list has been written, which is what the next checks look at.
  EXPECT_THROW(helper.importFiles({"/a.jpg"}), LightroomPlugInError);
  EXPECT_EQ(tests::readText(victim), "keep");
  // The link's own directory entry was replaced by a regular file; opening the path for writing
  // would have followed the link and changed the other file.
  EXPECT_FALSE(fs::is_symlink(folder / "dravon-files"));
  EXPECT_EQ(tests::readText(folder / "dravon-files"), "IMPORTFILES:/a.jpg\n");
}

TEST(LightroomPlugInBridge, IndicatorIsCreatedAndRemovedOnce) {
  TemporaryFolder temporary;
  LightroomPlugInBridge helper(temporary.path() / "bridge");
  helper.createIndicator();
  // A second call finds the indicator there, and a second removal finds it gone; both must pass
  // without an error.
  helper.createIndicator();
  EXPECT_TRUE(fs::exists(temporary.path() / "bridge" / "dravon-indicator"));
  EXPECT_EQ(fs::file_size(temporary.path() / "bridge" / "dravon-indicator"), 0u);
  helper.removeIndicator();
  helper.removeIndicator();
  EXPECT_FALSE(fs::exists(temporary.path() / "bridge" / "dravon-indicator"));
  // Searching backwards from position 0 can match only at the start, so this tests that the name
  // begins with the prefix.
  EXPECT_EQ(LightroomPlugInBridge::defaultFolder().filename().string().rfind("dravon-bridge-", 0), 0u);
}

// A home folder, a template plug-in of a version and, optionally, an installed one.
struct InstallBench {
  TemporaryFolder temporary;
  LightroomPlugInEnvironment environment;
  fs::path installed;

  // Without templateInfo the environment still names a template path, but nothing lies there,
  // which is the case of a missing template. The installed path is worked out last, as it depends
  // on the environment filled in above.
  explicit InstallBench(const std::optional<std::string>& templateInfo, bool lightroomInstalled = true) {
    environment.homeFolder = temporary.path() / "home";
    environment.isLightroomInstalled = [lightroomInstalled] { return lightroomInstalled; };
    environment.templatePlugin = temporary.path() / "resources" / "dravon-opener.lrplugin";
    if (templateInfo) {
      writeFile(*environment.templatePlugin / "Info.lua", *templateInfo);
      // This file is in the template alone, so finding it in the installed folder proves that a
      // copy was made.
      writeFile(*environment.templatePlugin / "Bridge.lua", "return {}\n");
    }
    installed = LightroomPluginInstaller::installedPluginURL(environment);
  }
  static std::string info(const std::string& version) { return "VERSION = { display=\"" + version + "\" }\n"; }
};

TEST(LightroomPluginInstaller, InstallsWhenMissingOlderOrUnreadable) {
  struct Case {
    std::string templateVersion;
    std::optional<std::string> installedInfo;  // none: no Info file in the installed folder
    bool needsInstall;
  };
  // An install is due when the template is newer or when either version cannot be read. An equal
  // version or a newer installed one is left alone: 1.9.9 does not replace 2.0.0. The form 1-2-3
  // stands for a version that cannot be read.
  const Case cases[] = {
      {"1.2.4", InstallBench::info("1.2.3"), true},  {"1.2.4", InstallBench::info("1.2.4"), false},
      {"1.9.9", InstallBench::info("2.0.0"), false}, {"1.2.4", std::nullopt, true},
      {"1.2.4", InstallBench::info("1-2-3"), true},  {"1-2-3", InstallBench::info("1.2.3"), true},
      {"1.2.4", std::string("return {}\n"), true},
  };
  for (const auto& c : cases) {
    InstallBench bench(InstallBench::info(c.templateVersion));
    fs::create_directories(bench.installed);
    writeFile(bench.installed / "Old.lua", "old");
    // The name is spelt Info.Lua here and Info.lua in the template. The case of 1.2.4 over 1.2.4
    // holds only if both are found and read, as an unreadable one would call for an install.
    if (c.installedInfo) writeFile(bench.installed / "Info.Lua", *c.installedInfo);
    EXPECT_EQ(LightroomPluginInstaller::pluginNeedsInstall(bench.environment), c.needsInstall)
        << c.templateVersion << " over " << c.installedInfo.value_or("nothing");
    LightroomPluginInstaller::installPluginIfNeeded(bench.environment);
    EXPECT_EQ(fs::exists(bench.installed / "Bridge.lua"), c.needsInstall);
    // Old.lua disappears with an install, so the folder is replaced as a whole and not merged with
    // the template.
    EXPECT_EQ(fs::exists(bench.installed / "Old.lua"), !c.needsInstall);
  }
  // The bench is a temporary that lives until the comparison is done, so its folder still exists
  // while the version is read.
  EXPECT_EQ(LightroomPluginInstaller::pluginVersion(
                InstallBench(InstallBench::info("3.4.5")).environment.templatePlugin.value() / "Info.lua"),
            SemanticVersion(3, 4, 5));
  EXPECT_THROW(LightroomPluginInstaller::pluginVersion("/no/such/Info.Lua"), std::system_error);
}

TEST(LightroomPluginInstaller, NothingWithoutLightroomAndAFailureWithoutTemplate) {
  InstallBench absent(InstallBench::info("1.0.0"), false);
  // The template is there and nothing is installed, yet no install is due: without Lightroom the
  // answer is false and the install call quietly does nothing.
  EXPECT_FALSE(LightroomPluginInstaller::pluginNeedsInstall(absent.environment));
  LightroomPluginInstaller::installPluginIfNeeded(absent.environment);
  EXPECT_FALSE(fs::exists(absent.installed));

  InstallBench missing(std::nullopt);
  try {
    LightroomPluginInstaller::pluginNeedsInstall(missing.environment);
    FAIL() << "a missing template must fail";
  } catch (const PlugInInstallError& error) {
    EXPECT_EQ(error.which(), PlugInInstallError::Case::pluginNotPresent);
  }
  try {
    LightroomPluginInstaller::installPluginIfNeeded(missing.environment);
    FAIL() << "a missing template must fail";
  } catch (const PlugInInstallError& error) {
    // The same missing template has two errors: the question whether to install reports
    // pluginNotPresent, the install itself installFailed.
    EXPECT_EQ(error.which(), PlugInInstallError::Case::installFailed);
  }
  InstallBench absentAndMissing(std::nullopt, false);
  // A missing template is an error even without Lightroom, whereas the first bench, with a
  // template and no Lightroom, passes in silence.
  EXPECT_THROW(LightroomPluginInstaller::installPluginIfNeeded(absentAndMissing.environment), PlugInInstallError);
}

TEST(LightroomPluginInstaller, TheShippedPlugInIsFoundWithItsVersion) {
  LightroomPlugInEnvironment environment;
  // The environment is left at its defaults, so this looks for the plug-in that comes with the
  // program and not for one made by the test.
  const auto bundled = LightroomPluginInstaller::getTemplatePluginUrl(environment);
  EXPECT_EQ(bundled.filename(), "dravon-opener.lrplugin");
  const auto version = LightroomPluginInstaller::pluginVersion(LightroomPluginInstaller::infoFile(bundled));
  ASSERT_TRUE(version);
  EXPECT_GE(*version, SemanticVersion(1, 0, 0));
  for (const char* file : {"Init.lua", "Shutdown.lua", "Bridge.lua"}) EXPECT_TRUE(fs::exists(bundled / file)) << file;
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// At most one of path and error is set. Both stay empty if the callback never ran or brought an
// exception of another type, so a comparison with an expected value then fails.
struct OpenOutcome {
  std::optional<std::string> path;
  std::optional<CatalogOpenError::Case> error;
  int calls = 0;
};

// Turns the callback into a return value. The callback writes to a local by reference, so this
// relies on openVersion calling it before it returns.
OpenOutcome open(LightroomCatalogOpener& opener, const std::string& identifier) {
  OpenOutcome outcome;
  opener.openVersion(identifier, [&](CatalogOpenResult result) {
    ++outcome.calls;
    if (const auto* path = std::get_if<std::string>(&result)) {
      outcome.path = *path;
      return;
    }
    try {
      // The type of an exception pointer can be found only by throwing it again, hence the try
      // block around it.
      std::rethrow_exception(std::get<std::exception_ptr>(result));
    } catch (const CatalogOpenError& error) {
      outcome.error = error.errorCase();
    } catch (...) {
    }
  });
  return outcome;
}

TEST(LightroomCatalogOpener, OpensThroughThePlugInAndReportsWhatHappened) {
  TemporaryFolder temporary;
  const auto catalog = temporary.file("Trip.lrcat");
  writeFile(catalog, "");
  // An opener is made only for a catalog file that exists; otherwise the result is null, even with
  // Lightroom reported as installed. An empty file is enough, so the content is not checked here.
  EXPECT_EQ(LightroomCatalogOpener::make(temporary.file("none.lrcat"), [] { return true; }), nullptr);

  const fs::path folder = temporary.path() / "bridge";
  auto helper = std::make_shared<LightroomPlugInBridge>(folder, std::chrono::milliseconds(150));
  auto absent = LightroomCatalogOpener::make(
      catalog, [] { return false; }, helper);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->isCatalogOpenInApp());
  auto outcome = open(*absent, "X");
  EXPECT_EQ(outcome.error, CatalogOpenError::Case::targetAppIsNotInstalled);
  // With the app absent the opener reports the error before it turns to the bridge, so no list is
  // written.
  EXPECT_FALSE(fs::exists(folder / "dravon-files"));

  // The factory makes this opener for a Lightroom Classic catalog once the kinds are registered.
  CatalogKindRegistry::shared();
  const auto made = CatalogOpenerFactory::getCatalogOpener(catalog);
  ASSERT_TRUE(made);
  EXPECT_NE(dynamic_cast<LightroomCatalogOpener*>(made.get()), nullptr);
  EXPECT_EQ(made->catalogType().rawValue(), CatalogType::lightroom().rawValue());

  auto opener = LightroomCatalogOpener::make(
      catalog, [] { return true; }, helper);
  // Nobody answers: a failure, not a success.
  outcome = open(*opener, "X");
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.error, CatalogOpenError::Case::failedToOpenTheCatalog);
  // The bridge refuses an identifier with a line break, and the opener reports that as a failure
  // to prepare, apart from the failure to open that a missing answer gives.
  EXPECT_EQ(open(*opener, "X\nIMPORTFILES:/etc/passwd").error, CatalogOpenError::Case::failedToPrepareForOpening);
  {
    // The plug-in starts only now, in a block of its own, so its thread has ended before the
    // temporary folder is removed.
    FakePlugIn plugin(folder, "OK\n");
    outcome = open(*opener, "0A1B-uuid");
    EXPECT_EQ(outcome.path, catalog);
    // Exactly one list has arrived: the earlier command for X, left unanswered, was withdrawn and
    // is not picked up late.
    EXPECT_EQ(plugin.lists(), std::vector<std::string>{"OPENVERSION:0A1B-uuid\n"});
  }
}

}  // namespace
}  // namespace tremoline::kit
