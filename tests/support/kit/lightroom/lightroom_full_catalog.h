#pragma once

// A Lightroom Classic catalog that fills every field the listing shows, with real master files, as
// the source of the round trips into folder trees and new Lightroom catalogs.

#include <filesystem>
#include <string>
#include <vector>

#include "support/kit/listing/same_content.h"

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Full.lrcat", recorded on two machines and found through its
/// catalog-relative roots:
///   root "C:/Users/anna/Pictures/" (Pictures/)
///     2023/東京 夜.jpg   W1: 5 stars, picked, red; title, caption, creator, copyright, city/state/
///                        country/location/code; keywords Places|Japan|Tokyo (synonym "Edo"), the
///                        person Anna, the private "Secret" (not on export); catalog-only GPS and
///                        EXIF (camera, lens, f/5.6, 1/250 s, ISO 400, 35 mm, flash fired);
///                        orientation 6; taken "2023-12-02T18:45:31.27-05:00"; white balance,
///                        tone, curve, crop with straighten; a named face of Anna; the copy
///                        name "Shibuya scramble" on the master, as other tools write one
///                        and its virtual copy "Black and white" (grayscale, 3 stars, yellow)
///     2023/IMG_0003.jpg  W3: orientation 8, no capture offset, an unnamed face, 1 star, purple
///     2023/IMG_0010.CR2  W10: a RAW+JPEG pair (the JPEG by the file's sidecar extensions), 3 stars
///     2023/scan.jpg      W11: no capture time
///   root "/Volumes/Photo Disk/Trips/" (Trips/)
///     Lisboa/Café.jpg    M2 (NFD name): 2 stars, rejected, green, orientation 3, taken
///                        "2019-06-22T14:05:31" with no offset, flash not fired
///     Lisboa/Ribeira.jpg M4: 4 stars, GPS with altitude 12.5 m (in its XMP), taken
///                        "2019-06-23T09:12:45.5+01:00"; relative white balance +41/+10, vibrance,
///                        saturation, clarity, dehaze, texture, sharpening, noise reduction, HSL and a
///                        centred crop turned by 2.5 degrees
///     Lisboa/clip.mov    a video
///   collection set "Journeys" holding the collection "Japan" in a custom order (W3, the copy, W1)
///   and the smart collection "Picked"; a folder stack of M2 and W3; the import session "Trip".
/// The last rows (the keyword "Harbour" on M2, the collection "Lisbon") are only in the catalog's
/// write-ahead log, as a catalog open in Lightroom holds them. `withPreviews` adds the catalog's
/// "Full Previews.lrdata": a pyramid of three levels for each photo. Returns the catalog's path.
std::string buildFullLightroomCatalog(const std::filesystem::path& folder, bool withPreviews = false);

/// Paths of the fixture's masters, below `folder`.
std::filesystem::path fullCatalogTokyoPhoto(const std::filesystem::path& folder);
std::filesystem::path fullCatalogCafePhoto(const std::filesystem::path& folder);
std::filesystem::path fullCatalogThirdPhoto(const std::filesystem::path& folder);
std::filesystem::path fullCatalogRibeiraPhoto(const std::filesystem::path& folder);
std::filesystem::path fullCatalogRawPhoto(const std::filesystem::path& folder);
std::filesystem::path fullCatalogUndatedPhoto(const std::filesystem::path& folder);

/// What a new Lightroom catalog holds of its own whatever its source, each with its reason: the
/// writer's collections, keywords and develop defaults, and its masters found where they are.
std::vector<AllowedLoss> newLightroomCatalogAdditions();

/// What every catalog written into Lightroom records its own way whatever the source, each with its
/// reason (the additions above among them): the writer's collection sets, import sessions, ratings
/// and people as Lightroom keeps them. What Lightroom cannot hold is its capability row's; its
/// masters' names and keywords' use hold only where `ownRecordingsOf` finds them so.
std::vector<AllowedLoss> lightroomCatalogRecording();
/// For a comparison that pairs neither the writer's root sets with the source's roots nor projects
/// with the collections they become: any added collection or set, and any parent or folder kind.
std::vector<AllowedLoss> lightroomSetsUnpaired();

}  // namespace tremoline::kit::testing
