/*
 * Makes three random identifiers and the set of examined source kinds on first use, then hands out
 * references to the same objects. Each is a function-local static, so it is initialised once even
 * when several threads ask at the same time, and the order in which the functions are first called
 * does not matter.
 */
#include "kit/lightroom/lightroom_writer_constants.h"

#include "platform/crypto/digest.h"

namespace tremoline::kit::lightroom_writer {

namespace {

std::string newIdentifier() { return platform::randomUUIDText(); }

}  // namespace

const std::string& firstRunIdentifier() {
  static const std::string identifier = newIdentifier();
  return identifier;
}
const std::string& secondRunIdentifier() {
  static const std::string identifier = newIdentifier();
  return identifier;
}
const std::string& thirdRunIdentifier() {
  static const std::string identifier = newIdentifier();
  return identifier;
}

// Raw values are kept instead of the types themselves, so the lookup compares plain integers.
const std::set<std::int64_t>& examinedSourceKinds() {
  static const std::set<std::int64_t> kinds{CatalogType::captureOne().rawValue(), CatalogType::aperture().rawValue(),
                                            CatalogType::luminar4().rawValue(), CatalogType::luminarAI().rawValue(),
                                            CatalogType::newApplePhotos().rawValue()};
  return kinds;
}

bool examinesAdjustments(const CatalogType& source) { return examinedSourceKinds().count(source.rawValue()) > 0; }

}  // namespace tremoline::kit::lightroom_writer
