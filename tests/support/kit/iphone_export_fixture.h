#pragma once

// A folder of a phone's files as the phone's own export leaves them: movies whose capture time is
// only inside the file, as the phones' and exiftool's QuickTime tags hold it.

#include <filesystem>

namespace tremoline::testing {

/// Builds below `folder`:
///   IMG_0001.HEIC  a Live Photo's still, taken 2023:07:15 12:00:00 (+02:00 in its EXIF)
///   IMG_0001.MOV   its motion: Apple's creation date "2023-07-15T12:00:00+0200" beside the
///                  movie header's UTC time 10:00:00
///   IMG_0002.MOV   an iPhone clip: "2023-07-15T21:30:00-0700", header 2023-07-16 04:30:00 UTC; Apple's
///                  title, description and location keys (a CJK title, Tokyo)
///   IMG_0003.MOV   an iPhone clip of "2023-07-15T08:00:00+0200" whose XMP sidecar holds the time
///                  and title the user set in Lightroom, 2023-07-15T09:15:00+02:00; the movie's own
///                  XMP holds another title, an older date and rating 2
///   VID_20230715_133000.mp4  an Android clip: the movie header's UTC time 2023-07-15 11:30:00, a
///                  user-data position (Sydney) and XMP in the file: rating 4, label Green, title,
///                  description, keyword Places|Sydney
/// Needs exiftool.
void buildPhoneExport(const std::filesystem::path& folder);

}  // namespace tremoline::testing
