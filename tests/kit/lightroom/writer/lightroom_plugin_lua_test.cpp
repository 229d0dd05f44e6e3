/*
 * Runs the Lightroom plug-in's Lua files through whichever Lua tools PATH offers, and skips a test
 * when none is found. One test checks the syntax of each Lua file; the other starts an interpreter
 * on the harness script and sends it commands through LightroomPlugInBridge. Test and child
 * process share one temporary folder, so order matters: the child starts first, the commands
 * follow, the stop file ends it, and its call log is read after it has exited.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "kit/lightroom/bridge/lightroom_plugin_bridge.h"
#include "kit/lightroom/bridge/lightroom_plugin_installer.h"
#include "support/file_text.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

extern char** environ;

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// The first of the programs found on PATH.
std::optional<std::string> findProgram(std::initializer_list<const char*> names) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  // The names form the outer loop, so their order outranks the order of the folders: lua5.1 in the
  // last PATH folder is chosen before lua5.4 in the first.
  for (const char* name : names) {
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
      const fs::path candidate = fs::path(folder) / name;
      if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return std::nullopt;
}

// The first argument must be a path, as posix_spawn does not search PATH. The argv pointers borrow
// the strings of arguments, which outlive the call.
pid_t spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int wait(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit code and gives -1, so a crash cannot pass for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path pluginFolder() { return LightroomPluginInstaller::getTemplatePluginUrl(LightroomPlugInEnvironment{}); }

// Lightroom Classic runs Lua 5.1; a later compiler still catches syntax errors.
TEST(LightroomPlugInLua, EveryFileCompiles) {
  const auto compiler = findProgram({"luac5.1", "luac5.4", "luac5.3", "luac"});
  if (!compiler) GTEST_SKIP() << "no Lua compiler (install lua5.1, see scripts/packages.txt)";
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(pluginFolder())) {
    if (entry.path().extension() != ".lua") continue;
    ++files;
    EXPECT_EQ(wait(spawn({*compiler, "-p", entry.path().string()})), 0) << entry.path();
  }
  // Without the count, a folder holding no Lua files would pass, since the loop would check
  // nothing.
  EXPECT_EQ(files, 4u);
}

// The plug-in, run over a stand-in for the SDK, answers the program's commands through the files.
TEST(LightroomPlugInLua, ThePlugInCarriesOutTheProgramsCommands) {
  const auto interpreter = findProgram({"lua5.1", "lua5.4", "lua5.3", "lua"});
  if (!interpreter) GTEST_SKIP() << "no Lua interpreter (install lua5.1, see scripts/packages.txt)";
  tests::TemporaryFolder temporary;
  const fs::path home = temporary.path() / "home" / "ann";
  fs::create_directories(home);
  const fs::path harness = fs::path(TREMOLINE_SOURCE_DIR) / "tests/fixtures/lightroom/plugin_harness.lua";
  const pid_t pid =
      spawn({*interpreter, harness.string(), pluginFolder().string(), temporary.path().string(), home.string()});
  ASSERT_GT(pid, 0);

  {
    // The inner scope destroys the bridge before the stop file is written.
    LightroomPlugInBridge helper(temporary.path() / "dravon-bridge-ann", std::chrono::seconds(20));
    helper.importFiles({"/a/x.jpg", "/b/new.jpg"});
    helper.openVersion("U1");
    try {
      helper.openVersion("nope");
      ADD_FAILURE() << "an unknown version must fail";
    } catch (const LightroomPlugInError& error) {
      EXPECT_EQ(error.which(), LightroomPlugInError::Case::pluginFailed);
      EXPECT_EQ(error.detail(), "no photo with the identifier nope");
    }
    helper.addDeleteFiles({"/a/x.jpg", "/c/unknown.jpg"});
    helper.createPreviews({"/a/x.jpg"});
  }
  std::ofstream(temporary.path() / "stop-harness") << "";
  ASSERT_EQ(wait(pid), 0);

  // The failed openVersion leaves no line here, and the commands after it still run. Each command
  // that was given one unusable path among two acts on a single photo.
  EXPECT_EQ(tests::readText(temporary.path() / "calls.txt"),
            "write Tremoline import\n"
            "addPhoto /b/new.jpg\n"
            "setActiveSources all photos\n"
            "select U1 1\n"
            "module library\n"
            "write Tremoline deletion\n"
            "createCollection Tremoline - To Delete true\n"
            "addPhotos 1\n"
            "setActiveSources collection\n"
            "select U1 1\n"
            "module library\n"
            "thumbnail U1 2048 2048\n");
}

}  // namespace
}  // namespace tremoline::kit
