#include "support/kit/luminar/luminar_round_trip_losses.h"

namespace tremoline::kit::testing {

std::vector<AllowedLoss> luminarIntoLuminarLosses() {
  const char* noExif =
      "the written camera row is marked unread, so Luminar reads the values from the file, and the fixture's "
      "files hold none";
  return {
      {"library", "*", "the written catalog is a new one, with its own name and identity"},
      {"masters", "importSession", "the writer makes its own import sessions, one per import date"},
      {"imports", "", "the writer makes its own import sessions, one per import date"},
      {"volumes", "*", "the written catalog describes this machine's volume as it finds it now"},
      {"albums", "", "the writer's own collections", "album:", true},
      {"versions", "stateId", "every written state gets a fresh identifier"},
      {"versions", "aperture", noExif},
      {"versions", "shutter", noExif},
      {"versions", "iso", noExif},
      {"versions", "focalLength", noExif},
      {"versions", "camera", noExif},
      {"versions", "make", noExif},
      {"versions", "exposureBias", noExif},
  };
}

}  // namespace tremoline::kit::testing
