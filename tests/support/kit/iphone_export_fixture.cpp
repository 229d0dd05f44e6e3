/*
 * Fills a folder with a still, three .MOV files and an .mp4 whose dates, places and titles sit in
 * the files' own tags and, for one movie, in an XMP sidecar too. The movies start as the same
 * generated clip and differ in name and tags. Each media file is written first and tagged by a
 * later exiftool run, so a failed step throws and leaves behind what was built before it.
 */
#include "support/kit/iphone_export_fixture.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"

namespace tremoline::testing {

namespace fs = std::filesystem;

namespace {

void exiftool(std::vector<std::string> arguments) {
  // Without -overwrite_original exiftool would leave an "_original" backup beside each file.
  // QuickTimeUTC=1 has the header dates stored as UTC, whatever the machine's own zone.
  arguments.insert(arguments.begin(), {"exiftool", "-q", "-q", "-m", "-overwrite_original", "-api", "QuickTimeUTC=1"});
  const auto [status, output] = test::runProgram(arguments);
  if (status != 0) throw std::runtime_error("exiftool failed: " + output);
}

void movie(const fs::path& path) {
  fs::create_directories(path.parent_path());
  if (!test::writeRotatedMP4(path.string(), 32, 24, 0, 30)) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void buildPhoneExport(const fs::path& folder) {
  // The still's bytes are a JPEG's, which exiftool edits only under a JPEG's name.
  const auto still = folder / "IMG_0001.jpg";
  writeBytes(still, datedJpeg("2023:07:15 12:00:00", std::nullopt));
  exiftool({"-EXIF:OffsetTimeOriginal=+02:00", still.string()});
  fs::rename(still, folder / "IMG_0001.HEIC");
  const auto motion = folder / "IMG_0001.MOV";
  movie(motion);
  exiftool(
      {"-QuickTime:CreateDate=2023:07:15 10:00:00Z", "-Keys:CreationDate=2023:07:15 12:00:00+02:00", motion.string()});
  const auto clip = folder / "IMG_0002.MOV";
  movie(clip);
  // 21:30 at -07:00 is 04:30 UTC of the next day: one instant, two calendar dates.
  exiftool({"-QuickTime:CreateDate=2023:07:16 04:30:00Z", "-Keys:CreationDate=2023:07:15 21:30:00-07:00",
            "-Keys:Title=東京タワーの夜", "-Keys:Description=Evening walk",
            "-Keys:GPSCoordinates=35.6586, 139.7454, 150", "-Keys:Make=Apple", "-Keys:Model=iPhone 14 Pro",
            clip.string()});
  const auto corrected = folder / "IMG_0003.MOV";
  movie(corrected);
  // 08:00 at +02:00 is the header's 06:00 UTC. The XMP date of 2001 and the sidecar's 09:15 both
  // differ from it, so a result shows which source was read.
  exiftool({"-QuickTime:CreateDate=2023:07:15 06:00:00Z", "-Keys:CreationDate=2023:07:15 08:00:00+02:00",
            "-XMP-dc:Title=From the file", "-XMP-xmp:Rating=2", "-XMP-xmp:CreateDate=2001:01:01 00:00:00",
            corrected.string()});
  writeText(
      folder / "IMG_0003.xmp",
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
      "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
      "exif:DateTimeOriginal=\"2023-07-15T09:15:00+02:00\" "
      "photoshop:DateCreated=\"2023-07-15T09:15:00+02:00\"><dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<rdf:Alt><rdf:li xml:lang=\"x-default\">Set in Lightroom</rdf:li></rdf:Alt></dc:title>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>");
  const auto android = folder / "VID_20230715_133000.mp4";
  movie(android);
  // No Keys:CreationDate is set here; the 13:30 in the name is two hours ahead of the header's UTC
  // time.
  exiftool({"-QuickTime:CreateDate=2023:07:15 11:30:00Z", "-UserData:GPSCoordinates=-33.8568, 151.2153",
            "-XMP-xmp:Rating=4", "-XMP-xmp:Label=Green", "-XMP-dc:Title=Harbour", "-XMP-dc:Description=Ferry",
            "-XMP-dc:Subject=Sydney", "-XMP-lr:HierarchicalSubject=Places|Sydney", android.string()});
}

}  // namespace tremoline::testing
