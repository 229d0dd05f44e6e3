/*
 * Exercises the typed settings store against real files: defaults, round trips, damaged input,
 * failed saves, threads and the default location. A value goes in through set with a typed key, is
 * written to the JSON file at once, and is usually checked by opening a second store on the same
 * path. That second store matters because the first would answer from memory. Tests of the default
 * path change environment variables for their own scope only.
 */
#include "platform/settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "temp_dir.h"

namespace tremoline::platform {
namespace {

using testing_support::readFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::writeFile;

// None of these defaults equals the empty value of its type (false, 0, empty text or list), so a
// read that loses the default shows up.
const SettingKey<bool> kFlag{"flag", true};
const SettingKey<int> kCount{"count", 7};
const SettingKey<double> kRatio{"ratio", 0.25};
const SettingKey<std::string> kName{"name", "default"};
const SettingKey<std::vector<std::string>> kList{"list", {"a"}};

TEST(Settings, DefaultsThenRoundTripThroughTheFile) {
  TempDir dir;
  // Neither "cfg" nor "tremoline" exists yet, so the first save has to create both folders.
  auto file = dir / "cfg/tremoline/settings.json";
  {
    Settings settings(file);
    EXPECT_EQ(settings.get(kFlag), true);
    EXPECT_EQ(settings.get(kCount), 7);
    // 0.25 and 1.5 are exact in binary, which makes comparing with == sound here.
    EXPECT_EQ(settings.get(kRatio), 0.25);
    EXPECT_EQ(settings.get(kName), "default");
    EXPECT_EQ(settings.get(kList), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(settings.loadError());
    settings.set(kFlag, false);
    settings.set(kCount, -12);
    settings.set(kRatio, 1.5);
    settings.set(kName, std::string("Ünïcode \"quoted\""));
    settings.set(kList, std::vector<std::string>{"x", "y"});
  }
  Settings again(file);
  EXPECT_EQ(again.get(kFlag), false);
  EXPECT_EQ(again.get(kCount), -12);
  EXPECT_EQ(again.get(kRatio), 1.5);
  EXPECT_EQ(again.get(kName), "Ünïcode \"quoted\"");
  EXPECT_EQ(again.get(kList), (std::vector<std::string>{"x", "y"}));
  again.remove("count");
  // A new store reads the file while the old one still lives, so remove must have saved before it
  // returned.
  EXPECT_EQ(Settings(file).get(kCount), 7);
  // No temporary files are left behind.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(Settings, WrongTypesGiveTheDefaultAndUnknownEntriesSurviveASave) {
  TempDir dir;
  auto file = dir / "settings.json";
  writeFile(file, R"({"count": "seven", "flag": 1, "nested": {"keep": [1, 2]}, "ratio": 2})");
  Settings settings(file);
  EXPECT_EQ(settings.get(kCount), 7);
  EXPECT_EQ(settings.get(kFlag), true);
  EXPECT_EQ(settings.get(kRatio), 2.0);  // an integer is a fine real
  // Setting one key rewrites the whole file; the "nested" entry, which no key here describes, must
  // be carried along.
  settings.set(kName, std::string("n"));
  std::string text = readFile(file);
  EXPECT_NE(text.find("\"keep\""), std::string::npos) << text;
}

TEST(Settings, ACorruptFileIsReportedReadAsEmptyAndKeptAside) {
  TempDir dir;
  auto file = dir / "settings.json";
  // An object cut short, valid JSON that is no object, and bytes that are not UTF-8.
  for (const char* bad : {"{\"count\": 3", "[1,2,3]", "\xff\xfe garbage"}) {
    writeFile(file, bad);
    // Drops the copy from the round before, so the check below sees what this round put aside.
    std::filesystem::remove(dir / "settings.json.corrupt");
    Settings settings(file);
    ASSERT_TRUE(settings.loadError().has_value()) << bad;
    EXPECT_NE(settings.loadError()->find(file.string()), std::string::npos);
    EXPECT_EQ(settings.get(kCount), 7);
    EXPECT_EQ(readFile(file), bad);  // reading alone never rewrites it
    // The first save after a failed load is what moves the old content to the ".corrupt" name; the
    // file itself then holds valid settings again.
    settings.set(kCount, 9);
    EXPECT_EQ(readFile(dir / "settings.json.corrupt"), bad);
    EXPECT_EQ(Settings(file).get(kCount), 9);
  }
}

TEST(Settings, UnwritableFolderIsAnErrorNamingTheFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  TempDir dir;
  std::filesystem::create_directories(dir / "locked");
  ::chmod((dir / "locked").c_str(), 0500);
  // Mode 0500 still lets the folder be entered and listed, and there is no file to read, so the
  // failure comes at set and not here.
  Settings settings(dir / "locked/settings.json");
  try {
    settings.set(kCount, 1);
    FAIL() << "expected SettingsError";
  } catch (const SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("locked/settings.json"), std::string::npos) << e.what();
  }
  EXPECT_EQ(settings.get(kCount), 1);  // kept in memory
  ::chmod((dir / "locked").c_str(), 0700);
}

TEST(Settings, ConcurrentWritersLoseNothing) {
  TempDir dir;
  auto file = dir / "settings.json";
  Settings settings(file);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own key, but all share one file. A save that wrote an older state over
      // a newer one could lose another thread's last value, which is 19 for each key.
      for (int i = 0; i < 20; ++i) settings.set(SettingKey<int>{"k" + std::to_string(t), 0}, i);
    });
  }
  for (auto& th : threads) th.join();
  Settings again(file);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(again.get(SettingKey<int>{"k" + std::to_string(t), 0}), 19);
}

TEST(Settings, DefaultPathFollowsXdgConfigHome) {
  {
    ScopedEnv env("XDG_CONFIG_HOME", "/tmp/xdg-config");
    EXPECT_EQ(Settings::defaultPath(), std::filesystem::path("/tmp/xdg-config/tremoline/settings.json"));
  }
  // A null value unsets the variable, which leads defaultPath to fall back to ".config" below
  // HOME.
  ScopedEnv unset("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(Settings::defaultPath(), std::filesystem::path("/home/someone/.config/tremoline/settings.json"));
}

}  // namespace
}  // namespace tremoline::platform
