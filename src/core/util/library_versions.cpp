/*
 * Asks each linked library for its version at run time and pairs it with a display name, trimming
 * the answers that carry more than a number.
 */
#include "core/util/library_versions.h"

#include <archive.h>
#include <lcms2.h>
#include <libraw/libraw.h>
#include <openssl/crypto.h>
#include <sqlite3.h>
#include <unicode/uversion.h>
#include <vips/vips.h>

#include <exiv2/exiv2.hpp>

namespace tremoline::core {

std::vector<std::pair<std::string, std::string>> libraryVersions() {
  UVersionInfo icu{};
  u_getVersion(icu);
  char icuText[U_MAX_VERSION_STRING_LENGTH] = {};
  u_versionToString(icu, icuText);
  // Little CMS packs its version into one integer: 2160 gives 2160 / 1000 = 2 and 160 / 10 = 16,
  // so "2.16".
  const int lcms = cmsGetEncodedCMMversion();
  std::string archive = archive_version_string();
  if (archive.rfind("libarchive ", 0) == 0) archive.erase(0, 11);
  std::string openssl = OpenSSL_version(OPENSSL_VERSION);
  if (openssl.rfind("OpenSSL ", 0) == 0) openssl.erase(0, 8);
  // Keeps the text up to the first space, dropping what follows the number; without a space all of
  // it stays.
  openssl = openssl.substr(0, openssl.find(' '));
  return {
      {"SQLite", sqlite3_libversion()},
      {"Exiv2", Exiv2::versionString()},
      {"LibRaw", libraw_version()},
      {"libvips", vips_version_string()},
      {"Little CMS", std::to_string(lcms / 1000) + "." + std::to_string(lcms % 1000 / 10)},
      {"libarchive", archive},
      {"ICU", icuText},
      {"OpenSSL", openssl},
  };
}

}  // namespace tremoline::core
