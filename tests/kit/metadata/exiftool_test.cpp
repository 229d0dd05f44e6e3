/*
 * Exercises the exiftool bridge on two levels: against a shell script that imitates the stay-open
 * protocol and misbehaves on request, and against the installed program on generated JPEGs. The
 * script cases send numbered commands and then wait, which checks where answers are cut and what
 * result each kind of failure gives. Between them stand checks on plain values: command numbers,
 * path arguments, tag listings, GPS texts. The cases with the real program write to a file and
 * read it back, and are skipped when exiftool cannot be run.
 */
#include "kit/metadata/exiftool/exiftool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "kit/metadata/exiftool/exiftool_lib.h"
#include "kit/metadata/meta_utilities.h"
#include "support/kit/metadata/metadata_fixtures.h"

namespace tremoline::kit {
namespace {

// A stand-in exiftool speaking the stay-open protocol; its first argument picks a behaviour.
const char* kFakeExiftool = R"(#!/bin/sh
mode="$1"
while IFS= read -r line; do
  case "$line" in
    -execute*)
      n="${line#-execute}"
      case "$mode" in
        split) printf 'split answer\n{re'; sleep 0.2; printf 'ady%s}\n' "$n"; printf '{ready%s}\n' "$n" >&2 ;;
        crlf) printf 'crlf answer\n{ready%s}\r\n' "$n"; printf '{ready%s}\n' "$n" >&2 ;;
        zero) printf 'x\n{ready00000}\n'; sleep 0.1; printf 'y\n{ready%s}\n' "$n"; printf '{ready%s}\n' "$n" >&2 ;;
        die) printf 'a partial answer without any marker\n'; exit 0 ;;
        hang) ;;
        noerr) printf 'ok\n{ready%s}\n' "$n" ;;
        *) printf 'ok %s\n{ready%s}\n' "$n" "$n"; printf '{ready%s}\n' "$n" >&2 ;;
      esac ;;
    false) exit 0 ;;
  esac
done
)";

class FakeExiftool : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = folder_.file("fake-exiftool");
    // The stream is a temporary, so the script is flushed and closed before it is run; Linux
    // refuses to execute a file that is still open for writing.
    std::ofstream(script_) << kFakeExiftool;
    ::chmod(script_.c_str(), 0700);
  }
  // The mode reaches the script as its first argument. The stop timeout of 2 seconds keeps the
  // teardown of a silent child well under the 5 seconds allowed below.
  std::unique_ptr<ExifTool> start(const std::string& mode) {
    auto tool = std::make_unique<ExifTool>(script_, mode);
    tool->stopTimeoutSeconds = 2;
    return tool;
  }
  test::MetadataTempFolder folder_;
  std::string script_;
};

TEST_F(FakeExiftool, AnswersAreCutAtMarkers) {
  struct Case {
    const char* mode;
    const char* answer;
  };
  // "split" pauses in the middle of the marker, so a reader that searches just the newest chunk
  // would miss it. "zero" prints a marker whose number belongs to no command, and that line has to
  // stay in the answer.
  for (const auto& c : std::vector<Case>{{"ok", "ok 00001\n"},
                                         {"split", "split answer\n"},
                                         {"crlf", "crlf answer\n"},
                                         {"zero", "x\n{ready00000}\ny\n"}}) {
    auto tool = start(c.mode);
    int command = tool->sendCommand(std::string("-ver"));
    EXPECT_EQ(command, 1);
    EXPECT_EQ(tool->waitForAnswer(5), 1) << c.mode;
    EXPECT_EQ(tool->outputAnswer(), c.answer) << c.mode;
    // A second round on the same process shows that the first marker and its line end, CRLF
    // included, do not disturb the next answer.
    EXPECT_EQ(tool->sendCommand(std::string("-ver")), 2);
    EXPECT_EQ(tool->waitForAnswer(5), 2) << c.mode;
  }
}

TEST_F(FakeExiftool, FailuresHaveResults) {
  auto dying = start("die");
  dying->sendCommand(std::string("-ver"));
  // The script exits after text without a marker: the wait ends with -1 instead of handing out the
  // partial answer, and later commands fail the same way.
  EXPECT_EQ(dying->waitForAnswer(5), -1);
  EXPECT_EQ(dying->sendCommand(std::string("-ver")), -1);

  auto hanging = start("hang");
  hanging->sendCommand(std::string("-ver"));
  auto begin = std::chrono::steady_clock::now();
  // 0 stands for a timeout with the child still running, as opposed to -1 for a dead one.
  EXPECT_EQ(hanging->waitForAnswer(0.3), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
  EXPECT_FALSE(hanging->readInfo(std::string("/tmp/x.jpg"), std::nullopt, 0.2));
  begin = std::chrono::steady_clock::now();
  hanging.reset();  // shutdown of a child that never answers is bounded too
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));

  auto noStandardError = start("noerr");
  noStandardError->sendCommand(std::string("-ver"));
  // The marker arrives on standard output but not on standard error, which has a result of its
  // own, -4.
  EXPECT_EQ(noStandardError->waitForAnswer(5), -4);

  // A program that cannot be started does not make the constructor throw; the first command
  // reports it.
  ExifTool missing("/nonexistent/exiftool");
  EXPECT_EQ(missing.sendCommand(std::string("-ver")), -1);
}

TEST_F(FakeExiftool, CollectSkipsOlderAnswers) {
  auto tool = start("ok");
  // Both commands are queued without a wait, so the answer to the first, "ok 00001", is still
  // ahead of the wanted one in the stream.
  tool->sendCommand(std::string("-ver"));
  int second = tool->sendCommand(std::string("-ver"));
  // The fake's answers are no tag listing, so the list is empty, but the answer taken is the second one.
  tool->collectInfo(second, 5);
  EXPECT_EQ(tool->lastResult(), second);
  EXPECT_EQ(tool->outputAnswer(), "ok 00002\n");
}

TEST(ExifToolProtocol, CommandNumbersAndArguments) {
  // Numbers run from 1 to 99999 to fit the five digits of a marker, and wrap to 1, not 0.
  EXPECT_EQ(ExifTool::nextCommandNumber(99999), 1);
  EXPECT_EQ(ExifTool::nextCommandNumber(6), 7);
  // Arguments travel one per line, so a path with a line break would arrive as two arguments; it
  // is refused. A leading dash would read as an option, hence the "./" prefix, while blanks need
  // no quoting.
  EXPECT_FALSE(ExifTool::fileArgument("/a/b\nc.jpg"));
  EXPECT_FALSE(ExifTool::fileArgument("/a/b\rc.jpg"));
  EXPECT_EQ(ExifTool::fileArgument("-x.jpg"), "./-x.jpg");
  EXPECT_EQ(ExifTool::fileArgument("/a b/c.jpg"), "/a b/c.jpg");
}

TEST(ExifToolProtocol, ParsesTagBlocks) {
  std::string answer =
      "Array(Array(\n"
      "  \"SourceFile\" => \"/tmp/a.jpg\",\n"
      "  \"EXIF:IFD0:Image:Copy2:Make\" => array(\n"
      "    \"desc\" => \"Make\",\n"
      "    \"id\" => 271,\n"
      "    \"val\" => \"a\\x41b\",\n"
      "    \"num\" => \"a\\tb\"\n"
      "  ),\n"
      "  \"XMP:XMP-dc:Author:Title\" => array(\n"
      "    \"val\" => \"T\"\n"
      "  )\n"
      "));\n";
  auto tags = ExifTool::parseAnswer(answer);
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->name, "SourceFile");
  EXPECT_EQ(tags->value, "/tmp/a.jpg");
  // The tags form a list in which each entry owns the next, so these raw pointers hold as long as
  // `tags` lives.
  const TagInfo* make = tags->next.get();
  ASSERT_TRUE(make);
  EXPECT_EQ(make->group[0], "EXIF");
  EXPECT_EQ(make->group[1], "IFD0");
  EXPECT_EQ(make->group[2], "Image");
  EXPECT_EQ(make->copyNumber, 2);
  EXPECT_EQ(make->name, "Make");
  // The hex escape ends after two digits: "b" is a hex digit too, yet \x41b must give "Ab".
  EXPECT_EQ(make->value, "aAb");
  EXPECT_EQ(make->numericValue, "a\tb");
  EXPECT_EQ(make->id, "271");
  const TagInfo* title = make->next.get();
  ASSERT_TRUE(title);
  // Without a "num" entry the numeric value is taken from "val".
  EXPECT_EQ(title->numericValue, "T");
  EXPECT_FALSE(ExifTool::parseAnswer("no line feed"));
}

TEST(ExifToolGPSTexts, NumbersToTextsAndBack) {
  auto gps = ExifToolGPSMetaData::fromNumbers(48.8584, 2.2945, -12.3456);
  // The altitude is kept as a magnitude with three decimals and its sign goes into the reference,
  // so -12.3456 comes back as -12.346.
  EXPECT_EQ(gps.altitude, "12.346");
  EXPECT_EQ(gps.altitudeRef, "Below Sea Level");
  // 0.8584 degrees are 51.504 minutes, and 0.504 minutes are 30.24 seconds.
  EXPECT_EQ(gps.latitude, "48 deg 51' 30.240000\" N");
  EXPECT_NEAR(*gps.decimalLatitude(), 48.8584, 1e-9);
  EXPECT_NEAR(*gps.decimalLongitude(), 2.2945, 1e-9);
  EXPECT_NEAR(*gps.decimalAltitude(), -12.346, 1e-9);
  ExifToolGPSMetaData south;
  south.latitude = "33 deg 52' 7.68\" S";
  EXPECT_NEAR(*south.decimalLatitude(), -33.8688, 1e-6);
  // The text must match to its end; anything after the hemisphere letter voids the value instead
  // of being ignored.
  south.latitude = "33 deg 52' 7.68\" S trailing";
  EXPECT_FALSE(south.decimalLatitude());
}

TEST(ExifToolPhotoInfo, WidthsFollowTheExifSize) {
  auto tag = [](const char* name, const char* value, std::unique_ptr<TagInfo> next) {
    auto t = std::make_unique<TagInfo>();
    t->name = name;
    t->value = value;
    t->numericValue = value;
    t->next = std::move(next);
    return t;
  };
  auto onlyImage = tag("ImageWidth", "6000", nullptr);
  EXPECT_EQ(ExifToolLib::photoMetadataFromInfo(onlyImage.get()).fileWidth, 0);
  // The width equal to the EXIF width is taken, and the later 160 does not overwrite it.
  auto list = tag("ExifImageWidth", "6000", tag("ImageWidth", "6000", tag("ImageWidth", "160", nullptr)));
  auto photo = ExifToolLib::photoMetadataFromInfo(list.get());
  EXPECT_EQ(photo.fileWidth, 6000);
  EXPECT_EQ(photo.exifFileWidth, 6000);
}

// ---- The real exiftool program ----

class RealExiftool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::runProgram({"exiftool", "-ver"}).first != 0) GTEST_SKIP() << "exiftool is not installed";
  }
  test::MetadataTempFolder folder_;
};

TEST_F(RealExiftool, GPSBurnReadsBackWithSigns) {
  std::string path = folder_.file("burn.jpg");
  test::writeTestImage(path, 64, 48);
  EXIF::ExifGPS gps;
  // The two hemispheres are given in different ways: a positive latitude with a letter, and a
  // negative longitude without one.
  gps.setLatitude(48.5, std::optional<std::string>("S"));
  gps.setLongitude(-70.25);
  gps.altitude = -12.5;
  writeGPS(gps, path);

  ExifToolLib bridge;
  auto read = bridge.readGPSFrom(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->latitudeRef, "South");
  EXPECT_EQ(read->longitudeRef, "West");
  auto container = MetaUtilities::metaContainer(path);
  ASSERT_TRUE(container->exif);
  EXPECT_NEAR(*container->exif->gps.signedLatitude(), -48.5, 1e-6);
  EXPECT_NEAR(*container->exif->gps.signedLongitude(), -70.25, 1e-6);
  // By default exiftool leaves a backup named with "_original" beside a file it changes; none may
  // remain.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    EXPECT_EQ(entry.path().string().find("_original"), std::string::npos) << entry.path();
  }
  // Two writes on one bridge: the second carries only its own values.
  ASSERT_TRUE(bridge.writeGPSData(10.0, 20.0, path));
  ASSERT_TRUE(bridge.writeGPSData(1.0, 2.0, 3.0, path));
  // The first burn put the position below sea level, so writing 3.0 has to turn the reference
  // round as well.
  auto again = bridge.readGPSFrom(path);
  EXPECT_EQ(again->altitudeRef, "Above Sea Level");

  EXIF::ExifGPS latitudeOnly;
  latitudeOnly.setLatitude(1.0);
  EXPECT_NO_THROW(writeGPS(latitudeOnly, path));
  try {
    writeGPS(gps, folder_.file("missing.jpg"));
    FAIL() << "no error for a missing file";
  } catch (const MetadataError& error) {
    EXPECT_EQ(error.code(), MetadataError::Code::noSuchFileError);
  }
}

TEST_F(RealExiftool, LineBreaksInPathsNeverReachTheArgumentStream) {
  std::string path = folder_.file("bad\nname.jpg");
  test::writeTestImage(folder_.file("plain.jpg"), 16, 16);
  std::filesystem::copy_file(folder_.file("plain.jpg"), path);
  auto before = std::filesystem::file_size(path);
  ExifToolLib bridge;
  EXPECT_FALSE(bridge.writeGPSData(1.0, 1.0, path));
  EXPECT_FALSE(bridge.readGPSFrom(path));
  // An unchanged size shows that the refused write did not touch the file.
  EXPECT_EQ(std::filesystem::file_size(path), before);
  EXIF::ExifGPS gps(1.0, 1.0, std::nullopt, std::nullopt);
  try {
    writeGPS(gps, path);
    FAIL() << "no error for a path with a line break";
  } catch (const MetadataError& error) {
    // The file does exist, so the error is the general write failure and not noSuchFileError.
    EXPECT_EQ(error.code(), MetadataError::Code::failedToWriteGPSData);
  }
}

TEST_F(RealExiftool, ReadsGearAndProperties) {
  std::string path = folder_.file("gear.jpg");
  test::writeTestImage(path, 80, 60);
  test::tagWithExiftool(path, {"-Make=Canon", "-Model=EOS R5", "-LensModel=RF50mm F1.2", "-FNumber=2.8", "-ISO=400",
                               "-DateTimeOriginal=2021:03:14 10:15:00"});
  ExifToolLib bridge;
  auto gear = bridge.readGearFrom(path);
  ASSERT_TRUE(gear);
  EXPECT_EQ(gear->cameraMake, "Canon");
  EXPECT_EQ(gear->lensModel, "RF50mm F1.2");
  auto photo = bridge.readPropertiesFrom(path);
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->iso, 400);
  EXPECT_NEAR(*photo->aperture, 2.8, 1e-9);
  EXPECT_TRUE(photo->captureDate);
  EXPECT_FALSE(bridge.readGPSFrom(folder_.file("absent.jpg")));

  // The dump of all tags holds every tag as "name = value", not only the asked-for ones.
  auto all = bridge.allTagsText(path);
  ASSERT_TRUE(all);
  EXPECT_NE(all->find("Make = Canon\n"), std::string::npos) << *all;
  EXPECT_NE(all->find("LensModel = RF50mm F1.2\n"), std::string::npos);
  EXPECT_NE(all->find("ImageWidth = 80\n"), std::string::npos);
  EXPECT_NE(all->find("MIMEType = image/jpeg\n"), std::string::npos);
  EXPECT_FALSE(bridge.allTagsText(folder_.file("absent.jpg")));
  testing::internal::CaptureStdout();
  bridge.readFrom(path);
  // readFrom prints exactly the text that allTagsText returns.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), *all);
}

}  // namespace
}  // namespace tremoline::kit
