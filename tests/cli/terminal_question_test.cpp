// The program on a pseudo-terminal. The pre-flight question, typed into as a person would: Enter takes
// the safe choice, an answer that is no choice is asked again, and a unique beginning is enough. And
// the command's output, which names from a source must not turn into terminal commands.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/kit/app/app_fixtures.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// A run of the program with its stdin and stderr on a pseudo-terminal.
class TerminalRun {
 public:
  /// `stdoutToo`: the command's output goes to the terminal as well.
  TerminalRun(const fs::path& folder, const std::vector<std::string>& arguments, bool stdoutToo = false) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    tremoline::tests::CliSetup setup{folder, tremoline::tests::stateBelow(folder)};
    setup.terminal = ::ptsname(master_);
    if (stdoutToo) setup.stdoutPath = *setup.terminal;
    pid_ = tremoline::tests::startCli(setup, arguments);
  }
  ~TerminalRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  bool started() const { return pid_ > 0; }

  // What the terminal showed until `text` appeared (or the program ended, or 30 s passed).
  bool readUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shown_.find(text, searchedTo_) == std::string::npos) {
      pollfd fd{master_, POLLIN, 0};
      if (std::chrono::steady_clock::now() > deadline || ::poll(&fd, 1, 200) < 0) return false;
      if ((fd.revents & POLLIN) == 0) {
        if ((fd.revents & (POLLHUP | POLLERR)) != 0) return false;
        continue;
      }
      char buffer[4096];
      const auto got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      shown_.append(buffer, static_cast<std::size_t>(got));
    }
    searchedTo_ = shown_.find(text, searchedTo_) + text.size();
    return true;
  }

  void type(const std::string& line) {
    const std::string text = line + "\r";
    [[maybe_unused]] const auto written = ::write(master_, text.data(), text.size());
  }

  int wait() {
    readUntil("\x01never");  // drains the terminal until the program closes it
    const int status = tremoline::tests::waitForCli(pid_);
    pid_ = -1;
    return status;
  }

  const std::string& shown() const { return shown_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string shown_;
  std::size_t searchedTo_ = 0;
};

TEST(CliTerminalQuestion, EnterTakesTheSafeChoiceAndOtherAnswersAreAskedAgain) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path(), 2, "/Volumes/Travel Disk/Photos/");
  {
    TerminalRun run(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out"});
    ASSERT_TRUE(run.started());
    // The default is shown, and it is the one that stops.
    ASSERT_TRUE(run.readUntil("volumes-offline convert-anyway/[C]ancel? ")) << run.shown();
    run.type("");
    EXPECT_EQ(run.wait(), 1) << run.shown();
    EXPECT_FALSE(fs::exists(folder.path() / "out")) << run.shown();
  }
  {
    TerminalRun run(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out"});
    ASSERT_TRUE(run.readUntil("? ")) << run.shown();
    run.type("maybe");
    ASSERT_TRUE(run.readUntil("'maybe' is none of the choices")) << run.shown();
    ASSERT_TRUE(run.readUntil("? ")) << run.shown();
    // A unique beginning of a choice is that choice: the run goes on.
    run.type("conv");
    EXPECT_EQ(run.wait(), 1) << run.shown();
    EXPECT_NE(run.shown().find("photos: 0 of 2 converted"), std::string::npos) << run.shown();
  }
}

TEST(CliTerminalQuestion, MissingRootFoldersAreListedBeforeTheQuestion) {
  tremoline::tests::TemporaryFolder folder;
  const auto moved = folder.path() / "Moved Photos";
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path(), 1, moved.string() + "/");
  TerminalRun run(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out"});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.readUntil("missing-root-folders continue/[C]ancel? ")) << run.shown();
  EXPECT_NE(run.shown().find("\n  " + moved.string()), std::string::npos) << run.shown();
  run.type("y");
  EXPECT_NE(run.wait(), 2) << run.shown();
  EXPECT_TRUE(fs::exists(folder.path() / "out")) << run.shown();
}

// A file name from a copied disk can hold escape sequences: printed on a terminal, the command's own
// output shows them as "?", as its messages do.
TEST(CliTerminalOutput, NamesOnStdoutNeverDriveTheTerminal) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = tremoline::tests::smallLightroomCatalog(folder.path() / "Disk", 1);
  const auto hostile = catalog.parent_path() / "Old\x1b]0;owned\x07\x1b[2J\xc2\x9b" "2J.lrcat";
  fs::rename(catalog, hostile);
  TerminalRun run(folder.path(), {"scan", (folder.path() / "Disk").string()}, true);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.wait(), 0) << run.shown();
  EXPECT_NE(run.shown().find("Old?]0;owned??[2J?2J.lrcat"), std::string::npos) << run.shown();
  EXPECT_EQ(run.shown().find('\x1b'), std::string::npos) << run.shown();
  EXPECT_EQ(run.shown().find('\x07'), std::string::npos) << run.shown();
  EXPECT_EQ(run.shown().find("\xc2\x9b"), std::string::npos) << run.shown();
}

}  // namespace
