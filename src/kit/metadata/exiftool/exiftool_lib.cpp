/*
 * Reads and writes camera, lens, photo and GPS tags of image files through one ExifTool child per
 * ExifToolLib object. Each reading method sends its tag options through read, which also logs
 * failures and warnings, and then picks its fields from the returned list by tag name. The writing
 * methods queue new values in the ExifTool and let write send them, empty the queue and judge the
 * result. Coordinates exist as signed decimal numbers and as degree texts with a reference letter,
 * and the helpers at the top convert between the two.
 */
#include "kit/metadata/exiftool/exiftool_lib.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/imaging/library_messages.h"
#include "kit/metadata/metadata_text_detail.h"

namespace tremoline::kit {

namespace md = metadata_detail;

namespace {

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The sign is dropped, as ref carries it. For 48.8584 the total is 175890.24 seconds: 48 degrees
// take 172800, 51 minutes take 3060 of the remaining 3090.24, and 30.24 seconds are left.
std::string dmsText(double value, const std::string& ref) {
  double t = std::fabs(value) * 3600;
  auto whole = static_cast<int64_t>(std::trunc(t));
  int64_t degrees = whole / 3600;
  double r = t - static_cast<double>(degrees * 3600);
  int64_t minutes = static_cast<int64_t>(std::trunc(r)) / 60;
  double seconds = r - static_cast<double>(minutes * 60);
  return std::to_string(degrees) + " deg " + std::to_string(minutes) + "' " + md::fixed(seconds, 6) + "\" " + ref;
}

// "48 deg 51' 30.24\" N": degrees, minutes, seconds and reference letters from `letters`.
std::optional<double> dmsValue(const std::optional<std::string>& text, const char* letters, char negative) {
  if (!text) return std::nullopt;
  const std::string& s = *text;
  size_t pos = 0;
  auto skip = [&] {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  };
  // An integer read stops at a point, so 48.5 deg fails at the next expect instead of losing its
  // fraction.
  auto readNumber = [&](bool integer) -> std::optional<double> {
    skip();
    size_t start = pos;
    if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) ++pos;
    while (pos < s.size() && (isdigit(static_cast<unsigned char>(s[pos])) || (!integer && s[pos] == '.'))) ++pos;
    return md::parseDouble(s.substr(start, pos - start));
  };
  auto expect = [&](const std::string& word) {
    skip();
    if (s.compare(pos, word.size(), word) != 0) return false;
    pos += word.size();
    return true;
  };
  auto degrees = readNumber(true);
  if (!degrees || !expect("deg")) return std::nullopt;
  auto minutes = readNumber(true);
  if (!minutes || !expect("'")) return std::nullopt;
  auto seconds = readNumber(false);
  if (!seconds || !expect("\"")) return std::nullopt;
  skip();
  std::string ref;
  while (pos < s.size() && std::string(letters).find(s[pos]) != std::string::npos) ref += s[pos++];
  skip();
  // The whole text must match; anything left over, such as a character not in letters, gives
  // nullopt rather than a partly read position.
  if (pos != s.size()) return std::nullopt;
  // 48 + 51 / 60 + 30.24 / 3600 gives 48.8584 again. The sign comes from the letters at the end of
  // the text; without any, the value isn't negated.
  double value = *degrees + *minutes / 60 + *seconds / 3600;
  return ref.find(negative) != std::string::npos ? -value : value;
}

// One argument per line and no line feed at the end: requestInfo adds the last one, and
// readMetadataFrom puts its own between the lists.
const char* kGearOptions = "-Make\n-Model\n-LensInfo\n-LensMake\n-LensModel";
const char* kGPSOptions =
    "-GPSLatitude\n-GPSLatitudeRef\n-GPSLongitude\n-GPSLongitudeRef\n-GPSAltitude\n-GPSAltitudeRef";
const char* kPhotoOptions =
    "-ExifImageWidth\n-ExifImageHeight\n-Orientation\n-ImageWidth\n-ImageHeight\n-Aperture\n-ShutterSpeedValue\n-"
    "ISO\n-DateTimeOriginal";

}  // namespace

// Zero counts as north, east and above sea level. The references must be set before the dmsText
// calls, which put them into the text.
ExifToolGPSMetaData ExifToolGPSMetaData::fromNumbers(double latitude, double longitude, double altitude) {
  ExifToolGPSMetaData gps;
  gps.latitudeRef = latitude >= 0 ? "N" : "S";
  gps.longitudeRef = longitude >= 0 ? "E" : "W";
  gps.altitudeRef = altitude >= 0 ? "Above Sea Level" : "Below Sea Level";
  gps.altitude = md::fixed(std::fabs(altitude), 3);
  gps.latitude = dmsText(latitude, *gps.latitudeRef);
  gps.longitude = dmsText(longitude, *gps.longitudeRef);
  return gps;
}

std::optional<double> ExifToolGPSMetaData::decimalLatitude() const { return dmsValue(latitude, "NS", 'S'); }
std::optional<double> ExifToolGPSMetaData::decimalLongitude() const { return dmsValue(longitude, "EW", 'W'); }

std::optional<double> ExifToolGPSMetaData::decimalAltitude() const {
  if (!altitude) return std::nullopt;
  // Only the leading digits, points and minus signs count, so a unit after the number is ignored:
  // 120.5 m with Below Sea Level gives -120.5.
  std::string text(md::trim(*altitude));
  size_t end = 0;
  while (end < text.size() &&
         (isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' || text[end] == '-')) {
    ++end;
  }
  double value = md::parseDouble(text.substr(0, end)).value_or(0);
  return altitudeRef == std::optional<std::string>("Above Sea Level") ? value : -value;
}

ExifToolLib::ExifToolLib() : tool_(std::make_unique<ExifTool>(exifToolPath())) {}

std::string ExifToolLib::exifToolPath() {
  if (const char* path = std::getenv("TREMOLINE_EXIFTOOL"); path && *path) return path;
  return "exiftool";
}

// Common path of the reading methods. Without options no tag filter is sent, so exiftool lists all
// the tags it shows by default.
std::unique_ptr<TagInfo> ExifToolLib::read(const std::string& file, const std::optional<std::string>& options,
                                           const char* operation) {
  if (!fileExists(file)) return nullptr;
  auto tags = tool_->readInfo(file, options, readTimeoutSeconds);
  if (!tags && tool_->lastResult() < 1) {
    core::logLibraryMessage("exiftool", platform::LogLevel::warning,
                            std::string("Error executing exiftool:") + operation + "!", file);
  }
  // Standard error text alone doesn't void the tags, which are still returned after the warning is
  // logged. ExifToolPipe cuts the marker off, so a quiet command leaves errorAnswer empty.
  if (tool_->lastResult() >= 1 && !tool_->errorAnswer().empty()) {
    core::logLibraryMessage("exiftool", platform::LogLevel::warning, tool_->errorAnswer(), file);
  }
  return tags;
}

std::optional<std::string> ExifToolLib::allTagsText(const std::string& file) {
  auto tags = read(file, std::nullopt, "readFrom");
  if (!tags) return std::nullopt;
  std::string text;
  for (const TagInfo* tag = tags.get(); tag; tag = tag->next.get()) {
    text += tag->name.value_or("") + " = " + tag->value.value_or("") + "\n";
  }
  return text;
}

void ExifToolLib::readFrom(const std::string& file) {
  if (auto text = allTagsText(file)) std::cout << *text << std::flush;
}

std::optional<ExifToolGearMetaData> ExifToolLib::readGearFrom(const std::string& file) {
  auto tags = read(file, kGearOptions, "readGearFrom");
  if (!tags) return std::nullopt;
  return gearFrom(tags.get());
}

std::optional<ExifToolPhotoMetaData> ExifToolLib::readPropertiesFrom(const std::string& file) {
  auto tags = read(file, kPhotoOptions, "readPropertiesFrom");
  if (!tags) return std::nullopt;
  return photoMetadataFromInfo(tags.get());
}

std::optional<ExifToolGPSMetaData> ExifToolLib::readGPSFrom(const std::string& file) {
  auto tags = read(file, kGPSOptions, "readGPSFrom");
  if (!tags) return std::nullopt;
  return gpsFrom(tags.get());
}

std::optional<ExifToolMetaData> ExifToolLib::readMetadataFrom(const std::string& file) {
  // One command asks for all three lists, which saves two round trips to the child; each function
  // below then takes its own names from the same tags.
  auto tags = read(file, std::string(kGearOptions) + "\n" + kGPSOptions + "\n" + kPhotoOptions, "readMetadataFrom");
  if (!tags) return std::nullopt;
  ExifToolMetaData metadata;
  metadata.gpsMetadata = gpsFrom(tags.get());
  metadata.gearMetadata = gearFrom(tags.get());
  metadata.fileMetadata = photoMetadataFromInfo(tags.get());
  return metadata;
}

ExifToolGearMetaData ExifToolLib::gearFrom(const TagInfo* tags) {
  ExifToolGearMetaData gear;
  // Names are compared without their groups, so if two groups hold the same name, the later entry
  // in the list wins.
  for (const TagInfo* tag = tags; tag; tag = tag->next.get()) {
    if (!tag->name) continue;
    const std::string& name = *tag->name;
    if (name == "Make") gear.cameraMake = tag->value;
    if (name == "Model") gear.cameraModel = tag->value;
    if (name == "LensMake") gear.lensMake = tag->value;
    if (name == "LensModel") gear.lensModel = tag->value;
    if (name == "LensInfo") gear.lensInfo = tag->value;
  }
  return gear;
}

ExifToolGPSMetaData ExifToolLib::gpsFrom(const TagInfo* tags) {
  ExifToolGPSMetaData gps;
  for (const TagInfo* tag = tags; tag; tag = tag->next.get()) {
    if (!tag->name) continue;
    const std::string& name = *tag->name;
    if (name == "GPSLatitude") gps.latitude = tag->value;
    if (name == "GPSLatitudeRef") gps.latitudeRef = tag->value;
    if (name == "GPSLongitude") gps.longitude = tag->value;
    if (name == "GPSLongitudeRef") gps.longitudeRef = tag->value;
    if (name == "GPSAltitude") gps.altitude = tag->value;
    if (name == "GPSAltitudeRef") gps.altitudeRef = tag->value;
  }
  return gps;
}

ExifToolPhotoMetaData ExifToolLib::photoMetadataFromInfo(const TagInfo* tags) {
  ExifToolPhotoMetaData photo;
  auto leadingNumber = [](const std::optional<std::string>& text) {
    if (!text) return 0.0;
    std::string s(md::trim(*text));
    size_t end = 0;
    while (end < s.size() && (isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.' || s[end] == '-')) ++end;
    return md::parseDouble(s.substr(0, end)).value_or(0.0);
  };
  for (const TagInfo* tag = tags; tag; tag = tag->next.get()) {
    if (!tag->name) continue;
    const std::string& name = *tag->name;
    // The numeric form is used because display text is hard to compute with: an exposure shown as
    // 1/250 has 0.004 as its number, and an orientation shown in words has a code such as 6.
    const auto& number = tag->numericValue;
    if (name == "ExifImageWidth") {
      photo.exifFileWidth = std::max(photo.exifFileWidth, leadingNumber(number));
      photo.fileWidth = 0;
    } else if (name == "ExifImageHeight") {
      photo.exifFileHeight = std::max(photo.exifFileHeight, leadingNumber(number));
      photo.fileHeight = 0;
    } else if (name == "ImageWidth") {
      photo.fileWidth = std::max(photo.fileWidth, leadingNumber(number));
    } else if (name == "ImageHeight") {
      photo.fileHeight = std::max(photo.fileHeight, leadingNumber(number));
    } else if (name == "Orientation") {
      photo.exifOrientation = number ? md::parseInteger(md::trim(*number)).value_or(0) : 0;
    } else if (name == "Aperture") {
      photo.aperture = number ? md::parseDouble(md::trim(*number)) : std::nullopt;
    } else if (name == "ShutterSpeedValue") {
      photo.exposureTime = number ? md::parseDouble(md::trim(*number)) : std::nullopt;
    } else if (name == "ISO") {
      photo.iso = number ? md::parseDouble(md::trim(*number)) : std::nullopt;
    } else if (name == "DateTimeOriginal" && number) {
      // The pattern has no zone field, so the zone has to be supplied here; UTC keeps it
      // independent of the machine's local setting.
      photo.captureDate = md::parseDate(*number, "yyyy:MM:dd HH:mm:ss", MetaTimeZone{"UTC"});
    }
  }
  // The image size is capped by the Exif size: an ImageWidth of 6048 found after an ExifImageWidth
  // of 6000 ends as 6000.
  if (photo.fileWidth > photo.exifFileWidth) photo.fileWidth = photo.exifFileWidth;
  if (photo.fileHeight > photo.exifFileHeight) photo.fileHeight = photo.exifFileHeight;
  return photo;
}

bool ExifToolLib::write(const std::string& file) {
  // Overwrite in place: exiftool would otherwise leave a "<name>_original" copy beside the file.
  int command = tool_->writeNewValues(file, std::string("-overwrite_original"));
  // Each write carries only its own values.
  tool_->queueNewValue(std::nullopt, std::nullopt);
  // The queue is already empty here, so a command that could not be sent doesn't pass its values
  // on to the next file.
  if (command <= 0) return false;
  int result = 0;
  auto start = std::chrono::steady_clock::now();
  while (true) {
    double left = writeTimeoutSeconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (left <= 0) return false;
    // Answers to earlier commands, for instance one that ran out of time, are passed over until
    // this command's number comes. A timeout returns false, yet the child may still finish the
    // write, so false doesn't prove that the file is unchanged.
    result = tool_->waitForAnswer(left);
    if (result <= 0 || result == command) break;
  }
  if (tool_->lastResult() >= 1 && !tool_->errorAnswer().empty()) {
    core::logLibraryMessage("exiftool", platform::LogLevel::warning, tool_->errorAnswer());
  }
  if (result != command) return false;
  // exiftool reports "1 image files updated" (or "unchanged") when the write succeeded.
  const std::string& answer = tool_->outputAnswer();
  // The success test reads the text, because the marker only shows that the command has ended, not
  // that it worked.
  return answer.find("1 image files updated") != std::string::npos ||
         answer.find("1 image files unchanged") != std::string::npos;
}

bool ExifToolLib::writeGPSData(double latitude, double longitude, const std::string& file) {
  // Checked before queueing, so that a refused call leaves no values behind for the next write.
  if (!fileExists(file)) return false;
  // Sign and size travel apart: -33.8568 goes out as 33.8568 with the reference S.
  tool_->queueNewValue("GPSLatitude", md::fixed(std::fabs(latitude), 6));
  tool_->queueNewValue("GPSLatitudeRef", std::string(latitude >= 0 ? "N" : "S"));
  tool_->queueNewValue("GPSLongitude", md::fixed(std::fabs(longitude), 6));
  tool_->queueNewValue("GPSLongitudeRef", std::string(longitude >= 0 ? "E" : "W"));
  // nullopt deletes the tag, so a height from an earlier position doesn't stay beside the new one.
  tool_->queueNewValue("GPSAltitude", std::nullopt);
  tool_->queueNewValue("GPSAltitudeRef", std::nullopt);
  return write(file);
}

bool ExifToolLib::writeGPSData(double latitude, double longitude, double altitude, const std::string& file) {
  if (!fileExists(file)) return false;
  tool_->queueNewValue("GPSLatitude", md::fixed(std::fabs(latitude), 6));
  tool_->queueNewValue("GPSLatitudeRef", std::string(latitude >= 0 ? "N" : "S"));
  tool_->queueNewValue("GPSLongitude", md::fixed(std::fabs(longitude), 6));
  tool_->queueNewValue("GPSLongitudeRef", std::string(longitude >= 0 ? "E" : "W"));
  tool_->queueNewValue("GPSAltitude", md::fixed(std::fabs(altitude), 6));
  // The reference is given as display text, which exiftool converts to its stored code, since
  // writeNewValues uses = for it and not #=.
  tool_->queueNewValue("GPSAltitudeRef", std::string(altitude >= 0 ? "Above Sea Level" : "Below Sea Level"));
  return write(file);
}

bool ExifToolLib::writeGPSData(const std::optional<ExifToolGPSMetaData>& gps, const std::string& file) {
  if (!gps || !fileExists(file)) return false;
  // Latitude and longitude go together or not at all, so that half a position doesn't get mixed
  // with the one in the file.
  if (gps->latitude && gps->longitude) {
    tool_->queueNewValue("GPSLatitude", gps->latitude);
    tool_->queueNewValue("GPSLatitudeRef", gps->latitudeRef);
    tool_->queueNewValue("GPSLongitude", gps->longitude);
    tool_->queueNewValue("GPSLongitudeRef", gps->longitudeRef);
  }
  // An incomplete altitude leaves the file's altitude as it is, unlike the overload without an
  // altitude, which deletes it.
  if (gps->altitude && gps->altitudeRef) {
    tool_->queueNewValue("GPSAltitude", gps->altitude);
    tool_->queueNewValue("GPSAltitudeRef", gps->altitudeRef);
  }
  return write(file);
}

}  // namespace tremoline::kit
