/*
 * Recognises rule notations by short textual marks instead of parsing them.
 */
#include "kit/model/smart_album_rules.h"

#include <regex>

namespace tremoline::kit {

bool isCaptureOneSmartAlbumRule(const std::string& queryString) {
  std::size_t start = queryString.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return false;
  // The XML declaration is optional, but one without its closing "?>" fails the test. compare()
  // shortens its count at the end of the string, so a short text simply differs.
  if (queryString.compare(start, 5, "<?xml") == 0) {
    const auto end = queryString.find("?>", start);
    if (end == std::string::npos) return false;
    start = queryString.find_first_not_of(" \t\r\n", end + 2);
    if (start == std::string::npos) return false;
  }
  return queryString.compare(start, 14, "<MatchOperator") == 0;
}

bool isLightroomFolderRule(const std::string& queryString) {
  // Compiled once, on the first call.
  static const std::regex folder(R"(criteria\s*=\s*"folder")");
  return std::regex_search(queryString, folder);
}

}  // namespace tremoline::kit
