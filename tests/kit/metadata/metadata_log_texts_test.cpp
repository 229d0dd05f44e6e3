// The metadata bridges' failures leave their own lines in the log, never on a standard stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <functional>
#include <string>

#include "kit/metadata/exiftool/exiftool_lib.h"
#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/png_text.h"
#include "kit/metadata/raw/libraw_helper.h"
#include "support/kit/kit_log_lines.h"
#include "support/kit/metadata/metadata_fixtures.h"

namespace tremoline::kit {
namespace {

using platform::LogLevel;

// A JPEG whose EXIF has been emptied.
std::string bareJPEG(const test::MetadataTempFolder& folder) {
  // The test image is written first and then stripped through Exiv2, so the file stays a readable
  // JPEG and the EXIF cases fail for want of tags, not for want of an image.
  const std::string path = folder.file("bare.jpg");
  test::writeTestImage(path, 16, 16);
  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  image->setExifData(Exiv2::ExifData());
  image->writeMetadata();
  return path;
}

// One failure to provoke. The callback makes the failing call in a folder of its own and checks
// what it returns, while the level and text say which line the log must then hold.
struct LogCase {
  const char* name;
  std::function<void(const test::MetadataTempFolder& folder)> fail;
  LogLevel level;
  std::string text;
};

TEST(MetadataLogTexts, FailuresLogTheirOwnLines) {
  const LogCase cases[] = {
      {"raw file LibRaw cannot decode",
       [](const test::MetadataTempFolder& folder) {
         // The stream is a temporary, closed at the end of this statement, so the text is on disk
         // before LibRaw is given the path.
         std::ofstream(folder.file("text.nef")) << "not a raw file";
         LibRawHelper helper;
         EXPECT_FALSE(helper.setFile(folder.file("text.nef")));
       },
       LogLevel::warning, "[LibRaw] Cannot decode "},
      {"raw data asked before a file was set",
       [](const test::MetadataTempFolder&) {
         LibRawHelper helper;
         EXPECT_TRUE(helper.cam_mul_XYZ().empty());
       },
       LogLevel::error, "Error, call setFile(FilePath) before calling this method."},
      {"JPEG without EXIF",
       [](const test::MetadataTempFolder& folder) { EXPECT_FALSE(ExivLib().readMetaDataFrom(bareJPEG(folder))); },
       LogLevel::debug, "no props found in file "},
      {"GPS of a JPEG without EXIF",
       [](const test::MetadataTempFolder& folder) { EXPECT_FALSE(ExivLib().readGPSFrom(bareJPEG(folder))); },
       LogLevel::debug, "no metadata found in file "},
      {"image Exiv2 cannot open",
       [](const test::MetadataTempFolder& folder) {
         std::ofstream(folder.file("text.jpg")) << "not an image";
         EXPECT_FALSE(ExivLib().readGPSFrom(folder.file("text.jpg")));
       },
       LogLevel::warning, "*** error exiv2 exception '"},
      {"PNG that cannot be opened",
       [](const test::MetadataTempFolder& folder) {
         EXPECT_FALSE(PngImage::readTextChunks(folder.file("missing.png")));
       },
       LogLevel::warning, "Error: Failed to open PNG file"},
      {"exiftool that cannot run",
       [](const test::MetadataTempFolder& folder) {
         // A real image is put in place so that the program path set below is what makes the read
         // fail.
         test::writeTestImage(folder.file("photo.jpg"), 16, 16);
         const char* before = std::getenv("TREMOLINE_EXIFTOOL");
         // The value is copied because the pointer from getenv may no longer be valid once setenv
         // changes the same variable.
         const std::string kept = before ? before : "";
         ::setenv("TREMOLINE_EXIFTOOL", (folder.path() + "/no-exiftool").c_str(), 1);
         {
           // The bridge is built after the variable is set and destroyed at the end of this block,
           // so its whole life falls before the variable is put back.
           ExifToolLib bridge;
           EXPECT_FALSE(bridge.readGPSFrom(folder.file("photo.jpg")));
         }
         // A variable that was not set must be removed again, since setting it to an empty text
         // would leave later tests a different environment.
         if (before) {
           ::setenv("TREMOLINE_EXIFTOOL", kept.c_str(), 1);
         } else {
           ::unsetenv("TREMOLINE_EXIFTOOL");
         }
       },
       LogLevel::warning, "Error executing exiftool:readGPSFrom!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Folder and log are made anew for each case, so a line logged by one case cannot satisfy the
    // next.
    test::MetadataTempFolder folder;
    testing::KitLogLines log;
    ::testing::internal::CaptureStdout();
    // Standard output is captured only around the call. GoogleTest prints its own failures there
    // too, so a failed check inside the callback also makes the comparison below fail.
    c.fail(folder);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(log.has(c.level, {c.text})) << log.all();
  }
  EXPECT_EQ(MetaContainer().debugDescription(), "MetaContainer for unknown image");
}

}  // namespace
}  // namespace tremoline::kit
