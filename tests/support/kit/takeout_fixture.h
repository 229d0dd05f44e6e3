#pragma once

// Google Photos takeout folders built by code: tiny media files and the JSON files a takeout writes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::testing {

/// A photo metadata file's text; without a taken timestamp "photoTakenTime" is null.
std::string takeoutPhotoJson(const std::string& title, const std::optional<std::string>& takenTimestamp,
                             const std::vector<std::string>& people = {}, const std::string& description = "");
/// An album metadata file's text, as older takeouts write it (under "albumData").
std::string takeoutAlbumJson(const std::string& title, const std::optional<std::string>& timestamp = std::nullopt);
/// An album metadata file's text as newer takeouts write it: the album's members at the top level.
std::string takeoutNewerAlbumJson(const std::string& title, const std::string& description = "");

/// Writes a small file of a few dozen bytes: JPEG-like for images, MP4-like for videos (by extension);
/// distinct seeds give distinct contents of the same size. `decodable` writes a real JPEG (of a size
/// that follows the seed) or MP4 instead; equal seeds still give equal bytes.
void writeTakeoutMedia(const std::filesystem::path& path, int seed, bool decodable = false);
/// Writes text to a file, creating its folder.
void writeTakeoutText(const std::filesystem::path& path, const std::string& text);

/// The long media name of the fixture, whose JSON name the takeout cut to its limit.
inline constexpr const char* takeoutLongName = "PXL_20200612_123456789_holiday_at_the_lake_side.jpg";

/// A small takeout below `root`:
/// Every photo metadata file places the photo at 48.1375 N, 11.575 E, 519 m.
/// - "Photos from 2020" (a project): IMG_0001.jpg ("At the lake"; Anna, Ben; taken 1600000000), IMG_0001(1).jpg with
///   IMG_0001.jpg(1).json (taken 1600000500), the long-named photo with a cut JSON name (Anna; taken
///   1600000000), IMG_0002.jpg with a supplemental JSON name (taken 1600100000) and its edited copy
///   IMG_0002-edited.jpg, clip.mp4 ("Waves"; taken 1600200000), broken.jpg beside a malformed broken.jpg.json,
///   and notes.txt;
/// - "Photos from 2021" (a project): another IMG_0001.jpg with the same title and taken time as the
///   2020 one but other bytes (anna);
/// - "Trip" (an album "Summer trip"): the 2020 IMG_0001.jpg again, same bytes and JSON, and
///   IMG_0100.jpg without JSON;
/// - a hidden folder and a file in the root, which are not read.
void writeTakeoutFixture(const std::filesystem::path& root, bool decodable = false);

/// A year folder "Photos from 2019" below `root` with a photo and its copy, each edited:
/// IMG_0042.jpg (taken 1550000000) with IMG_0042-edited.jpg, and IMG_0042(1).jpg with
/// IMG_0042.jpg(1).json (taken 1550000500) and its edited copy IMG_0042-edited(1).jpg.
void writeTakeoutEditedCopiesOfCopies(const std::filesystem::path& root);

/// The fixture as an export unpacks it: `folder`/archive_browser.html beside the photos folder
/// `folder`/`photosFolder` (named in the account's language: "Google Fotos", "Google フォト"), with
/// decodable media unless told otherwise. Gives the photos folder.
std::filesystem::path writeTakeoutExport(const std::filesystem::path& folder,
                                         const std::string& photosFolder = "Google Photos", bool decodable = true);

/// A takeout too big for one archive, each archive unpacked into its own folder below `folder`:
/// "Takeout", "Takeout 2" as macOS names them, or "takeout-20231104T101010Z-001" holding "Takeout".
/// The first archive holds archive_browser.html and the fixture; each other one holds, in its photos
/// folder `photosFolders[i]`, the album folder "Trip" with IMG_03<i>0.jpg (its JSON beside it: Chloé,
/// "Pier", taken 1600300000) and IMG_04<i>0.jpg whose JSON landed in no archive. Gives the photos
/// folders.
std::vector<std::filesystem::path> writeTakeoutSplitExport(const std::filesystem::path& folder,
                                                           const std::vector<std::string>& archives,
                                                           const std::vector<std::string>& photosFolders,
                                                           bool decodable = false);

}  // namespace tremoline::testing
