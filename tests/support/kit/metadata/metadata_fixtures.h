#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tremoline::test {

/// A private temporary folder (mode 0700), removed with everything in it.
class MetadataTempFolder {
 public:
  MetadataTempFolder();
  ~MetadataTempFolder();
  MetadataTempFolder(const MetadataTempFolder&) = delete;
  MetadataTempFolder& operator=(const MetadataTempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// Runs a program with an argument vector (no shell); gives its exit status and standard output.
std::pair<int, std::string> runProgram(const std::vector<std::string>& arguments);

/// A grey gradient image of the given size written as JPEG, PNG or TIFF (by the extension).
void writeTestImage(const std::string& path, int width, int height);
/// A PNG with the given text chunks before the image data, and `afterData` chunks after it.
void writePNGWithText(const std::string& path, const std::vector<std::pair<std::string, std::string>>& before,
                      const std::vector<std::pair<std::string, std::string>>& afterData);
/// Sets tags with the real exiftool program ("-Title=..."), overwriting the file in place.
void tagWithExiftool(const std::string& path, const std::vector<std::string>& assignments);
/// A Pixelmator-style ZIP document whose metadata.info database holds the XMP and size records.
void writePixelmatorDocument(const std::string& path, const std::string& xmp, uint64_t width, uint64_t height);
/// A short MP4 (MPEG-4 part 2 video) whose video track carries a display rotation; `frames` at 25 per second.
bool writeRotatedMP4(const std::string& path, int width, int height, double rotationDegrees, int frames = 10);

/// A tiny linear-raw DNG (16-bit RGB) with the given colour matrix (D65 when `illuminant` is 21) and
/// as-shot neutral.
void writeLinearDNG(const std::string& path, int width, int height, const std::vector<double>& colorMatrix,
                    int illuminant, const std::vector<double>& asShotNeutral);

}  // namespace tremoline::test
