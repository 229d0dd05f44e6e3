#pragma once

// A Luminar catalog as the application itself keeps it (not as our writer makes one), with real
// image files, edit states of its generation and its preview cache, as a source of conversions.

#include <filesystem>
#include <string>

#include "kit/luminar/luminar_definitions.h"

namespace tremoline::tests {

/// Builds below `folder`, for the generation (a ".luminar", ".luminarai" or ".luminarneo" file):
///   Catalogs/Library.<ext>, its ".catalog.uuid", its History folder with one edit state per
///   edited image in the generation's own format, and (Neo only) the migration database an earlier
///   conversion left, naming two of the images;
///   "Photo Disk/" (the Mac volume "/Volumes/Photo Disk") Pictures/2021/Lisbon/:
///     IMG_0001.JPG   a filled camera row (Canon, lens, f/5.6, 1/250 s, ISO 200, 35 mm), picked,
///                    red, 4 stars, edited: tone, white balance offsets, whites and blacks,
///                    clarity, vibrance and saturation, a curve, dehaze, sharpening, a crop turned
///                    by 0.05 radians and a Luminar-only tool; cached previews of its edit
///     IMG_0002.CR2   a raw file of a RAW+JPEG pair, its camera row unfilled: rejected, yellow,
///                    1 star, edited: absolute white balance (5200 K, tint 8), exposure
///     IMG_0002.JPG   the pair's JPEG: a row Luminar filled without camera values (its zeros),
///                    green, no edit
///     IMG_0003.JPG   an unfilled row and a file turned by its orientation (6): blue, 5 stars
///   "Users/ines/" (the Mac start-up disk, "/Users/ines") Pictures/東京/:
///     Café.jpg       a decomposed (NFD) name, filled row (Fujifilm X-T5), purple, 3 stars,
///                    edited in black and white with a curve
///     夜景.jpg        no camera row, no edit, 2 stars, dated only by its creation date
///   "/Volumes/Archive/2019/Porto/IMG_0100.JPG", on a disk not mounted here: 3 stars, a filled row;
///   a trashed and a deleted image (neither is a photo of the catalog);
///   albums "Portugal" and "東京", one without a name, a deleted one and Luminar's own "All Photos";
///   "Application Support/<the generation's bundle>/Entities": Luminar's preview cache, a preview
///   for every photo.
/// Returns the catalog's path.
std::string buildFullLuminarCatalog(const std::filesystem::path& folder, kit::LuminarAppVersion generation);

/// What a run on this machine needs to find the catalog's files: its disk and home folder mapped to
/// the folders below the built one, and Luminar's Application Support.
void prepareFullLuminarCatalog(const std::filesystem::path& catalog);
/// Undoes what `prepareFullLuminarCatalog` set up beside the volume map.
void forgetFullLuminarCatalog();

}  // namespace tremoline::tests
