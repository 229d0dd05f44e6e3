#pragma once

// Photos libraries of the current format built by code: the package layout, DataModelVersion.plist,
// the photos.db stub and a Photos.sqlite with the tables and columns the reader uses, numbered as
// each macOS generation numbers its Core Data entities. Part of the rows lives only in the
// write-ahead log, as in a library Photos edited recently.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::testing {

/// How one macOS generation shapes its store.
struct PhotosGenerationShape {
  std::string name;  // "macOS 14.6"
  double modelVersion = 16119;
  std::int64_t albumEntity = 28;
  std::int64_t keywordEntity = 40;
  std::int64_t assetEntity = 3;
  /// ZDETECTEDFACE.ZASSETFORFACE/ZPERSONFORFACE (14 on) instead of ZASSET/ZPERSON.
  bool faceForColumns = false;
  /// ZASSET.ZADJUSTMENTSSTATE (15 on) instead of ZHASADJUSTMENTS.
  bool adjustmentsState = false;
  /// ZINTERNALRESOURCE.ZCOMPACTUTI (12 on) instead of a ZUNIFORMTYPEIDENTIFIER link.
  bool compactUTI = true;
  /// Assets in ZGENERICASSET, no ZASSET (macOS 10.15).
  bool genericAsset = false;
};

/// macOS 11, 12, 13, 14.0, 14.6, 15 and 26, in that order.
const std::vector<PhotosGenerationShape>& currentPhotosGenerations();
/// A macOS 10.15 library (model 13703, ZGENERICASSET).
PhotosGenerationShape catalinaPhotosGeneration();

/// What the sample library holds (uuids of the assets, albums and people it makes).
struct PhotosSampleLibrary {
  std::filesystem::path package;
  std::filesystem::path database;
  /// Visible photos: managed JPEG, managed HEIC without offset (adjusted date), RAW+JPEG pair,
  /// referenced NEF, edited photo (edited IPTC, out-of-range date), 1970 photo.
  std::string sunset, harbour, rawPair, referenced, edited, epoch;
  std::string video;
  std::string hidden, trashed, invisible, hiddenVideo;
  /// A Live Photo (its motion "<uuid>_3.mov" beside it), a photo the library turns (ZORIENTATION 6,
  /// its file holds no orientation), a photo edited in another application (Pixelmator Pro).
  std::string livePhoto, rotated, externalEdit;
  /// A burst of three frames: the pick the library shows, and the two frames it hides (one taken
  /// before the pick, one after), in the order they were taken.
  std::string burstPick, burstBefore, burstAfter;
  std::string burst;
  /// With imported names: a JPEG imported as "wedding.jpg", and a RAW+JPEG pair imported as
  /// "IMG_1997.JPG" beside its raw file (the library keeps both under "<uuid>.jpeg").
  std::string wedding, namedPair;
  /// Two videos of two iPhones, both imported as "IMG_0100.MOV", whose files share a folder.
  std::string namesakeVideo, otherNamesakeVideo;
  std::string tripAlbum, secondTripAlbum, travelFolder, trashedAlbum;
  std::string anna, unnamedPerson;
  std::string importSession;
  /// The NFD keyword "Val d'Isère" (e + U+0300) as stored.
  std::string nfdKeyword;
  /// With more metadata: the folder "Europa" inside Travel and its album "Ferien" (the sunset and
  /// the Live Photo).
  std::string europeFolder, holidayAlbum;
};

/// Builds the sample library "<name>.photoslibrary" below `folder` in the generation's shape.
/// `withWal` keeps the last rows (the edited photo and every asset after it, the second Trip album)
/// in the log. `withImportedNames` adds the photos whose original names differ from their files'.
/// `withMoreMetadata` makes the sunset a favourite, gives the Live Photo a title, a caption, the
/// favourite mark and the keyword 東京, puts a face of Anna on the turned photo and one in the video,
/// and adds an album inside nested folders. `withNamesakeVideos` adds the two videos of one imported
/// name.
PhotosSampleLibrary buildPhotosSampleLibrary(const std::filesystem::path& folder, const PhotosGenerationShape& shape,
                                             const std::string& name = "Sample", bool withWal = true,
                                             bool withImportedNames = false, bool withMoreMetadata = false,
                                             bool withNamesakeVideos = false);

/// Makes an asset of the sample a Live Photo: its row marked as one, its motion "<uuid>_3.mov"
/// (holding "motion of <uuid>") beside its file.
void makePhotosLivePhoto(const PhotosSampleLibrary& sample, const std::string& uuid);

/// Adds the containers of the library that are no album, folder or import session of its own: an
/// iCloud shared album "Family 家族" holding the invisible asset (and a trashed one, "Old share"),
/// a project "Book 本" of the album entity holding the sunset and the harbour, the user's smart
/// albums "Beste ★ Bilder" (at the top) and "Sommer 夏" (in Travel) and a trashed one, and the
/// system's empty rows (a "progress-sync" row of the album entity, an untitled fetching album).
void addPhotosContainersOfOtherKinds(const PhotosSampleLibrary& sample, const PhotosGenerationShape& shape);

/// Puts the sample into an iCloud Shared Library as macOS 13 and later record one: the owner and
/// "mia@example.com" take part; the sunset was added by the owner, the harbour, the video and the
/// hidden photo by Mia. The other assets stay in the personal library.
void addPhotosSharedLibrary(const PhotosSampleLibrary& sample, const PhotosGenerationShape& shape);

/// Adds to the sample what a damaged or machine-made library may hold: the folders "Ring A" and
/// "Ring B" (rows 50 and 51), which hold each other, the empty album "Im Ring" (row 52) in "Ring A"
/// and the folder "Selbst" (row 53), its own parent; and `deepFolders` folders "Tiefe" nested from
/// the top down (rows from 1000) with the empty album "Ganz unten" (row 54) at their bottom. Returns
/// the uuid of each row added, by its number.
std::map<std::int64_t, std::string> addPhotosFoldersOutOfPlace(const PhotosSampleLibrary& sample,
                                                               std::int64_t deepFolders);

/// An adjustment plist as Photos writes it: "adjustmentData" holds the JSON document compressed
/// with raw DEFLATE, beside the format and editor entries.
void writePhotosAdjustmentPlist(const std::filesystem::path& file, const std::string& json);
/// The edit document of the sample's edited photo (16 x 12 master): light, white balance, a crop,
/// curves, colour, sharpening, noise reduction, a depth effect the reader passes over and a black
/// and white entry whose settings do not decode.
std::string samplePhotosAdjustmentJSON();

/// A library of `count` photo assets without files (for timing the reader against a plain scan).
std::filesystem::path buildLargePhotosLibrary(const std::filesystem::path& folder, std::int64_t count);

/// Every regular file below the folder with its size and modification time, to prove a read
/// changed nothing.
std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> fileSnapshot(const std::filesystem::path& folder);

}  // namespace tremoline::testing
