// Loading the Capture One calibration data and answering lookups by camera.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/imaging/ml_support.h"
#include "kit/captureone/captureone_camera_names.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/model/parse_version.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/plist/plist.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {
namespace {

using platform::LogLevel;

// The candidate folders inside the application bundle; only the first existing one is listed.
constexpr const char* kFilmCurveFolders[] = {
    "Contents/Frameworks/AppCore.framework/Versions/A/Resources/Film Curves",
    "Contents/Frameworks/AppCore.framework/Versions/A/Frameworks/ImageCore.framework/Versions/A/Resources/FilmCurves",
    "Contents/Frameworks/ImageCore.framework/Versions/A/Resources/FilmCurves",
    "Contents/Frameworks/ImageProcessing.framework/Versions/A/Resources/FilmCurves",
};
// Earlier entries win, because existingFolders() keeps this order and loadData() lists only the
// front one. The second entry is a single path in two adjacent literals, which the language joins;
// a comma between them would make two wrong paths.
constexpr const char* kProfileFolders[] = {
    "Contents/Frameworks/AppCore.framework/Versions/A/Resources/Profiles/Input",
    ("Contents/Frameworks/AppCore.framework/Versions/A/Frameworks/ImageCore.framework/Versions/A/Resources/Profiles/"
     "Input"),
    "Contents/Frameworks/ImageCore.framework/Versions/A/Resources/Profiles/Input",
    "Contents/Frameworks/ImageProcessing.framework/Versions/A/Resources/Profiles/Input",
};
// A camera table larger than this is not a table we shipped.
constexpr std::uintmax_t kMaxCameraTableBytes = 64u * 1024u * 1024u;

// The error_code overload makes a missing or inaccessible path answer false instead of throwing.
bool isFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// Keeps the candidates in their given order, so front() is the preferred folder. An empty result
// means that none exists, and callers must check for it before using front().
std::vector<std::filesystem::path> existingFolders(const std::filesystem::path& app, const char* const* begin,
                                                   const char* const* end) {
  std::vector<std::filesystem::path> kept;
  for (auto it = begin; it != end; ++it) {
    if (isFolder(app / *it)) kept.push_back(app / *it);
  }
  return kept;
}

// The entry names of a folder, in listing order; absent when the listing fails.
std::optional<std::vector<std::string>> listNames(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    names.push_back(it->path().filename().string());
  }
  // A failed increment turns the iterator into the end iterator and so leaves the loop. This check
  // after it keeps a listing that broke off from passing as a complete one.
  if (ec) return std::nullopt;
  return names;
}

// Cuts at the last dot only, so "Cam1-Auto.fcrv" gives "Cam1-Auto" and "a.b.icm" gives "a.b". A
// name whose only dot is its first character is kept whole.
std::string stem(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The size test comes first because the subtraction is unsigned and would wrap around for a text
// shorter than the suffix.
bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The part before the first hyphen, when the text has one.
std::optional<std::string> identifierOf(const std::string& stemText) {
  const auto hyphen = stemText.find('-');
  if (hyphen == std::string::npos) return std::nullopt;
  return stemText.substr(0, hyphen);
}

// Lowers only A to Z and leaves other bytes alone, so UTF-8 sequences survive and the result does
// not depend on the locale.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

std::string quotedList(const std::map<std::string, std::string>& map) {
  std::string list = "[";
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (it != map.begin()) list += ", ";
    list += "\"" + it->first + "\"";
  }
  return list + "]";
}

std::optional<std::string> find(const std::map<std::string, std::string>& map, const std::string& key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// Case-sensitive, and the model must start with "iPhone": rfind with position 0 tests only the
// beginning of the text. "iPhone 12" from "Apple" matches, "iphone 12" does not.
bool isIPhone(const std::string& model, const std::string& make) {
  return make == "Apple" && model.rfind("iPhone", 0) == 0;
}

// The names a lookup probes, computed once per lookup.
struct Probes {
  // c is the compacted make followed by the compacted model, and m is the compacted model alone. n
  // and nm are c and m after normalizedCameraName().
  std::string c, n, m, nm;
};

Probes probesFor(const CaptureOneDataHelper& helper, const std::string& model, const std::string& make) {
  Probes p;
  p.c = compactCameraName(make) + compactCameraName(model);
  p.n = helper.normalizedCameraName(p.c);
  p.m = compactCameraName(model);
  p.nm = helper.normalizedCameraName(p.m);
  return p;
}

}  // namespace

// Delegating to the default constructor initialises the members before loadData() starts to fill
// them.
CaptureOneDataHelper::CaptureOneDataHelper(const std::optional<std::filesystem::path>& applicationURL,
                                           const std::optional<std::filesystem::path>& cameraTableURL)
    : CaptureOneDataHelper() {
  loadData(applicationURL, cameraTableURL);
}

// An unset variable, an empty one and a path that is no folder all count as no application, which
// loadData() then records as the missing app.
std::optional<std::filesystem::path> CaptureOneDataHelper::applicationURL() {
  const char* value = std::getenv("TREMOLINE_CAPTUREONE_APP");
  if (!value || !*value || !isFolder(value)) return std::nullopt;
  return std::filesystem::path(value);
}

const CaptureOneDataHelper& CaptureOneDataHelper::shared() {
  // Initialised once, on first use, and safely across threads as the language guarantees for a
  // local static. The environment variable is read at that moment, so later changes to it have no
  // effect on this instance.
  static const CaptureOneDataHelper instance = [] {
    std::optional<std::filesystem::path> table;
    try {
      table = KespCatalogKitModule::resource("C1Data", "json", "Assets/Data");
    } catch (const std::exception&) {
      // No resource folder: the load below logs the missing table.
    }
    return CaptureOneDataHelper(applicationURL(), table);
  }();
  return instance;
}

void CaptureOneDataHelper::setError(const char* key, const char* english) {
  // finish() loads the camera table last, so a table failure cannot replace an earlier reason such
  // as the missing application.
  if (loadingError_) return;  // the first reason is the one shown
  const auto text = platform::localized(key, english);
  loadingError_ = std::make_shared<CaptureOneError>(CaptureOneError::Case::missingData, text, text);
}

void CaptureOneDataHelper::loadData(const std::optional<std::filesystem::path>& app,
                                    const std::optional<std::filesystem::path>& cameraTableURL) {
  // Becomes true only after both folders were listed. Each exit below must call finish(), and must
  // set its error before doing so, because finish() reads loadingError_ and loads the camera
  // table.
  bool complete = false;
  // The camera table is ours, so it answers also without the application.
  const auto finish = [&] {
    loadCameraTable(cameraTableURL);
    // Needs the folders, the table and no recorded error together. Without the application but
    // with a readable table this stays false, while coData_ is set and the lookups can still
    // answer from it.
    isLoaded_ = complete && coData_.has_value() && !loadingError_;
    if (coData_) {
      KespCatalogKitModule::log(
          LogLevel::info,
          [&] {
            return core::ml::prettyLogText("Capture One Data loaded...",
                                           {" - Film curves    : " + std::to_string(filmCurves_.size()),
                                            " - Camera profiles: " + std::to_string(profiles_.size()),
                                            " - Camera specs   : " + std::to_string(coData_->size())});
          },
          TREMOLINE_LOG_SITE);
    }
  };
  if (!app) {
    setError("CaptureOneError.MissingData.missingApp",
             "The CaptureOne app is not installed. Some calibration data (curves, profiles) will be unavailable "
             "and result in a degraded migration.");
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Could not initialize CaptureOne Data Helper because CaptureOneApp was not installed");
    finish();
    return;
  }
  try {
    const auto info = platform::Plist::read(*app / "Contents" / "Info.plist");
    if (const auto* dict = info.dict()) {
      // A missing key or a value that is no text leaves the version as it was, and loading goes
      // on: the version is not a condition for isLoaded_.
      if (const auto it = dict->find("CFBundleShortVersionString"); it != dict->end() && it->second.string()) {
        installedVersion_ = parseVersion(*it->second.string());
      }
    }
  } catch (const std::exception&) {
    // A copied application without its Info.plist has no known version.
  }
  const auto curveFolders = existingFolders(*app, std::begin(kFilmCurveFolders), std::end(kFilmCurveFolders));
  const auto profileFolders = existingFolders(*app, std::begin(kProfileFolders), std::end(kProfileFolders));
  if (curveFolders.empty()) {
    setError("CaptureOneError.MissingData.missingFilmCurves",
             "The Capture One Film Curves could not be accessed. This will result in a degraded migration.");
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "The CaptureOne Film Curves could not be accessed. This will result in a degraded migration.");
    finish();
    return;
  }
  // Both folders are checked before either is listed, so a missing profile folder leaves
  // filmCurves_ empty as well.
  if (profileFolders.empty()) {
    setError("CaptureOneError.MissingData.missingProfiles",
             "The Capture One Camera Profiles could not be accessed. This will result in a degraded migration.");
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "The CaptureOne Camera Profiles could not be accessed. This will result in "
                      "a degraded migration.");
    finish();
    return;
  }
  const auto curveNames = listNames(curveFolders.front());
  if (!curveNames) {
    // Recorded, so the pre-flight warns before a degraded conversion.
    setError("CaptureOneError.MissingData.missingFilmCurves",
             "The Capture One Film Curves could not be accessed. This will result in a degraded migration.");
    TREMOLINE_KIT_LOG(LogLevel::severe, "Could not list " + curveFolders.front().string());
    finish();
    return;
  }
  for (const auto& name : *curveNames) {
    const auto s = stem(name);
    // Only the "-Auto" curves are kept. "Cam1-Auto.fcrv" is stored under "Cam1" with the full file
    // name, extension included, as the value. A later file with the same identifier replaces the
    // earlier one.
    if (!endsWith(s, "-Auto")) continue;
    if (const auto id = identifierOf(s)) filmCurves_[*id] = name;
  }
  TREMOLINE_KIT_LOG(LogLevel::debug, "Film Curves for CaptureOne:\n " + quotedList(filmCurves_));
  const auto profileNames = listNames(profileFolders.front());
  // The curves are already stored at this point, so after a failed profile listing filmCurve() can
  // still answer from them although isLoaded_ stays false.
  if (!profileNames) {
    setError("CaptureOneError.MissingData.missingProfiles",
             "The Capture One Camera Profiles could not be accessed. This will result in a degraded migration.");
    TREMOLINE_KIT_LOG(LogLevel::severe, "Could not list " + profileFolders.front().string());
    finish();
    return;
  }
  for (const auto& name : *profileNames) {
    const auto s = stem(name);
    const bool v2 = endsWith(s, "-Generic V2");
    // Both endings have to be tested, because "Cam1-Generic V2" does not end in "-Generic". Files
    // with other endings are not used as input profiles.
    if (!v2 && !endsWith(s, "-Generic")) continue;
    const auto id = identifierOf(s);
    if (!id) continue;
    if (profiles_.count(*id) && !v2) continue;  // a V2 profile wins whatever the order
    profiles_[*id] = name;
  }
  TREMOLINE_KIT_LOG(LogLevel::debug, "Input profiles for CaptureOne:\n " + quotedList(profiles_));
  complete = true;
  finish();
}

void CaptureOneDataHelper::loadCameraTable(const std::optional<std::filesystem::path>& url) {
  // coData_ stays absent here, which is enough to keep isLoaded_ false even when both folders were
  // listed.
  if (!url) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Missing the C1Data file CaptureOne.");
    return;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(*url, ec);
  std::string bytes;
  // The error from file_size() is tested first, since the size means nothing after a failure. A
  // file of exactly the limit is still accepted; a larger or non-regular one leaves the bytes
  // empty and ends in the error below.
  if (!ec && size <= kMaxCameraTableBytes && std::filesystem::is_regular_file(*url, ec)) {
    std::ifstream in(*url, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    // A file that could not be opened leaves the stream in a failed state, so the bytes stay empty
    // and are never decoded.
    if (in) bytes = out.str();
  }
  if (!bytes.empty()) coData_ = decodeCameraTable(bytes);
  if (!coData_) {
    // Recorded, so the pre-flight warns: every camera would get the generic values.
    setError("CaptureOneError.MissingData.unreadableCameraTable",
             "The Capture One camera table could not be read. This will result in a degraded migration.");
    TREMOLINE_KIT_LOG(LogLevel::severe, "Could not decode the camera table " + url->string());
  }
}

std::optional<std::map<std::string, CaptureOneDataPoint>> CaptureOneDataHelper::decodeCameraTable(
    std::string_view json) {
  // With exceptions switched off, malformed JSON comes back as a discarded value, which the next
  // line turns into an absent table.
  const auto root = nlohmann::json::parse(json, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  std::map<std::string, CaptureOneDataPoint> table;
  for (auto it = root.begin(); it != root.end(); ++it) {
    const auto& value = it.value();
    // The table is decoded as a whole or not at all: one bad entry rejects all the others too, so
    // a damaged file does not pass as a smaller table.
    if (!value.is_object()) return std::nullopt;
    CaptureOneDataPoint point;
    // These five texts are required, and a missing one or one of another type rejects the table.
    // An empty text is accepted.
    const std::pair<const char*, std::string*> texts[] = {{"displayName", &point.displayName},
                                                          {"make", &point.make},
                                                          {"productId", &point.productId},
                                                          {"filmCurve", &point.filmCurve},
                                                          {"profile", &point.profile}};
    for (const auto& text : texts) {
      const auto member = value.find(text.first);
      if (member == value.end() || !member->is_string()) return std::nullopt;
      *text.second = member->get<std::string>();
    }
    const std::pair<const char*, std::optional<double>*> pitches[] = {{"pixelPitchX", &point.pixelPitchX},
                                                                      {"pixelPitchY", &point.pixelPitchY}};
    for (const auto& pitch : pitches) {
      const auto member = value.find(pitch.first);
      // A pitch may be missing or null and then stays absent in the point. Any other value that is
      // not a number rejects the table.
      if (member == value.end() || member->is_null()) continue;
      if (!member->is_number()) return std::nullopt;
      *pitch.second = member->get<double>();
    }
    // The key is stored as written. The lookups probe with lower-cased names, so an entry keyed
    // with capitals would not match a name that was merely lowered.
    table[it.key()] = std::move(point);
  }
  // An empty JSON object gives a present table with no entries, which loadCameraTable() accepts as
  // decoded.
  return table;
}

std::string CaptureOneDataHelper::encode(const CaptureOneDataPoint& point) {
  // The ordered variant keeps the members in the sequence they are added here, where the plain
  // json type would sort them by name.
  nlohmann::ordered_json json;
  json["displayName"] = point.displayName;
  json["make"] = point.make;
  json["productId"] = point.productId;
  json["filmCurve"] = point.filmCurve;
  json["profile"] = point.profile;
  // An absent pitch is left out rather than written as null; decodeCameraTable() reads both as
  // absent, so the value survives a round trip.
  if (point.pixelPitchX) json["pixelPitchX"] = *point.pixelPitchX;
  if (point.pixelPitchY) json["pixelPitchY"] = *point.pixelPitchY;
  return json.dump();
}

// An absent table and an empty one both give an empty set.
std::set<std::string> CaptureOneDataHelper::cameraSpecKeys() const {
  std::set<std::string> keys;
  if (coData_) {
    for (const auto& entry : *coData_) keys.insert(entry.first);
  }
  return keys;
}

// Returns a pointer into coData_, valid only while this helper and its table live unchanged. Null
// means either no table or no such key.
const CaptureOneDataPoint* CaptureOneDataHelper::dataPoint(const std::string& key) const {
  if (!coData_) return nullptr;
  const auto it = coData_->find(key);
  return it == coData_->end() ? nullptr : &it->second;
}

std::optional<std::string> CaptureOneDataHelper::cameraIdentifier(const std::optional<std::string>& model,
                                                                  const std::optional<std::string>& make) const {
  if (!model || !make) return std::nullopt;
  // Tested before any table, so an iPhone gets its fixed answer even when nothing was loaded. The
  // other lookups do the same with their own constants.
  if (isIPhone(*model, *make)) return "GenericDngFile";
  // The keys of filmCurves_ are the identifiers cut from the file names, so a model equal to one
  // of them is already an identifier and is returned unchanged.
  if (filmCurves_.count(*model)) return *model;
  const auto p = probesFor(*this, *model, *make);
  // Tries make and model together before the model alone, so the more specific entry wins. The
  // first hit ends the search.
  for (const auto& key : {lower(p.c), compactCameraName(lower(p.n)), lower(p.m), compactCameraName(lower(p.nm)),
                          compactCameraName(lower(*model))}) {
    if (const auto* point = dataPoint(key)) return point->productId;
  }
  return std::nullopt;
}

std::optional<std::string> CaptureOneDataHelper::filmCurve(const std::optional<std::string>& model,
                                                           const std::optional<std::string>& make) const {
  if (!model || !make) return std::nullopt;
  if (isIPhone(*model, *make)) return "GenericDngFile-DNG Standard.fcrv";
  const auto p = probesFor(*this, *model, *make);
  // Curve files found under make and model come before the camera table. Without the application
  // filmCurves_ is empty and the table decides alone.
  if (auto found = find(filmCurves_, p.c)) return found;
  TREMOLINE_KIT_LOG(LogLevel::debug, "Transformed " + p.c + " into " + p.n);
  if (auto found = find(filmCurves_, p.n)) return found;
  TREMOLINE_KIT_LOG(LogLevel::debug, "Lookup " + *model);
  for (const auto& key : {lower(p.c), compactCameraName(lower(p.n)), lower(p.m), compactCameraName(lower(p.nm))}) {
    // The name is returned as the table gives it, without a check that such a file is among
    // filmCurves_.
    if (const auto* point = dataPoint(key)) return point->filmCurve;
  }
  // The normalised model alone is tried against the files only after the table, so a table entry
  // takes precedence over a file that matches without the make.
  if (auto found = find(filmCurves_, p.nm)) return found;
  // Last resort: the model is lowered first and compacted afterwards, the reverse of lower(p.m)
  // above, which can give a different key if compacting depends on capitals.
  if (const auto* point = dataPoint(compactCameraName(lower(*model)))) return point->filmCurve;
  return std::nullopt;
}

// Probes in the same order as filmCurve(), so a change to the order in one of them makes curve and
// profile of a camera come from different matches. A hit in profiles_ is a file name, the V2 one
// where both kinds were listed.
std::optional<std::string> CaptureOneDataHelper::inputProfile(const std::optional<std::string>& model,
                                                              const std::optional<std::string>& make) const {
  if (!model || !make) return std::nullopt;
  if (isIPhone(*model, *make)) return "GenericDngFile-Neutral.icm";
  const auto p = probesFor(*this, *model, *make);
  if (auto found = find(profiles_, p.c)) return found;
  if (auto found = find(profiles_, p.n)) return found;
  for (const auto& key : {lower(p.c), compactCameraName(lower(p.n)), lower(p.m), compactCameraName(lower(p.nm))}) {
    if (const auto* point = dataPoint(key)) return point->profile;
  }
  if (auto found = find(profiles_, p.nm)) return found;
  if (const auto* point = dataPoint(compactCameraName(lower(*model)))) return point->profile;
  return std::nullopt;
}

// The outer optional tells whether the camera was found, the inner ones whether its entry holds
// each pitch. An entry with only pixelPitchX 4.3 gives the pair 4.3 and absent.
std::optional<std::pair<std::optional<double>, std::optional<double>>> CaptureOneDataHelper::pixelPitch(
    const std::optional<std::string>& model, const std::optional<std::string>& make) const {
  if (!model || !make) return std::nullopt;
  if (isIPhone(*model, *make)) return std::pair<std::optional<double>, std::optional<double>>(1.44, 1.44);
  const auto p = probesFor(*this, *model, *make);
  for (const auto& key : {lower(p.c), compactCameraName(lower(p.n)), lower(p.m), compactCameraName(lower(p.nm)),
                          compactCameraName(lower(*model))}) {
    // The first entry found ends the search even when it holds no pitch, so callers must check
    // both halves of the pair.
    if (const auto* point = dataPoint(key)) return std::pair(point->pixelPitchX, point->pixelPitchY);
  }
  return std::nullopt;
}

std::optional<std::string> CaptureOneDataHelper::displayName(const std::string& model, const std::string& make) const {
  if (isIPhone(model, make)) return "DNG File";
  // A model that is itself a curve identifier serves as its own display name, ahead of any
  // displayName in the table.
  if (filmCurves_.count(model)) return model;
  const auto p = probesFor(*this, model, make);
  for (const auto& key : {lower(p.c), compactCameraName(lower(p.n)), lower(p.m), compactCameraName(lower(p.nm))}) {
    if (const auto* point = dataPoint(key)) return point->displayName;
  }
  // Returns the normalised model name, not the curve file name stored under it; the curve list
  // only confirms that the name is known.
  if (filmCurves_.count(p.nm)) return p.nm;
  if (const auto* point = dataPoint(compactCameraName(lower(model)))) return point->displayName;
  return std::nullopt;
}

}  // namespace tremoline::kit
