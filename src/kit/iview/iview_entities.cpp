/*
 * Turns the parser's deliveries into entities keyed by record id and answers lookups on them by
 * name. parseIVCatalog runs the parser with a collector as its delegate; the collector keeps the
 * catalog-wide lists itself and passes other values to IVEntity::store. Storing and finding share
 * one numbering of names, so a name outside the parser's list is dropped on the way in and absent
 * on the way out. ivMasterPath then reads a file path from a filled entity.
 */
#include "kit/iview/iview_entities.h"

#include <unordered_map>

#include "kit/model/catalog_errors.h"

namespace tremoline::kit {

namespace {

constexpr std::uint16_t kUnknownName = 0xFFFF;

// A name's number: names compare as small integers, as every record holds some thirty of them.
std::uint16_t nameNumber(std::string_view name) {
  // Built once, on the first call. The keys are views, so the characters behind the parser's names
  // must outlive this map; emplace keeps the first index should a name be listed twice.
  static const auto numbers = [] {
    std::unordered_map<std::string_view, std::uint16_t> map;
    const auto& names = IVParser::fieldNames();
    for (std::size_t i = 0; i < names.size(); ++i) map.emplace(names[i], static_cast<std::uint16_t>(i));
    return map;
  }();
  const auto found = numbers.find(name);
  return found == numbers.end() ? kUnknownName : found->second;
}

bool isRepeating(std::uint16_t number) {
  static const auto repeating = [] {
    std::vector<bool> flags;
    for (const auto name : IVParser::fieldNames()) flags.push_back(IVParser::isRepeatingField(name));
    return flags;
  }();
  // There is no range check here: kUnknownName must be turned away before the call, as store does.
  return repeating[number];
}

class EntityCollector final : public IVParserDelegate {
 public:
  explicit EntityCollector(IVParsedCatalog& catalog) : catalog_(catalog) {}
  void parsedElement(std::uint32_t uid, std::string_view name, const IVFieldValue& value) override {
    if (name == "UF_Definition") {
      if (const auto* text = std::get_if<std::string>(&value)) catalog_.customFields.push_back(*text);
      return;
    }
    // The catalog's list of sets, not a field of a record 0.
    if (name == "PATH_Set") {
      if (const auto* text = std::get_if<std::string>(&value)) catalog_.sets.push_back(*text);
      return;
    }
    if (name == "PATH_Keyword") {
      if (const auto* text = std::get_if<std::string>(&value)) catalog_.keywords.push_back(*text);
      return;
    }
    // No return here, unlike the branches above: the record joins the set's members in delivery
    // order, and the path is also stored in the record's own entity.
    if (name == "PATH_SetTree")
      if (const auto* text = std::get_if<std::string>(&value)) catalog_.setMembers[*text].push_back(uid);
    auto& entity = catalog_.entities[uid];
    if (!entity) entity = std::make_shared<IVEntity>();
    entity->store(name, value);
  }

 private:
  IVParsedCatalog& catalog_;
};

bool startsWithVolumes(const std::string& path) { return path == "/Volumes" || path.rfind("/Volumes/", 0) == 0; }

}  // namespace

// The pointer leads into fields_, so a later store on the same entity may invalidate it or change
// what it points to.
const IVEntityValue* IVEntity::find(std::string_view name) const {
  const auto number = nameNumber(name);
  if (number == kUnknownName) return nullptr;
  for (const auto& [key, value] : fields_)
    if (key == number) return &value;
  return nullptr;
}

std::optional<std::string> IVEntity::text(std::string_view name) const {
  if (const auto* value = get<std::string>(name)) return *value;
  return std::nullopt;
}

std::optional<double> IVEntity::real(std::string_view name) const {
  if (const auto* value = get<IVRational>(name)) return value->value();
  return std::nullopt;
}

void IVEntity::store(std::string_view name, const IVFieldValue& value) {
  const auto number = nameNumber(name);
  if (number == kUnknownName) return;
  IVEntityValue stored;
  if (const auto* jpeg = std::get_if<IVJPEG>(&value)) {
    stored = IVPictureLocation{jpeg->offset, static_cast<std::uint32_t>(jpeg->bytes.size())};
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    if (isRepeating(number)) {
      // A list already there grows in place: "a" and then "b" leave one field holding both. A
      // first text starts a list of one, so readers of a repeating name ask for a list even when
      // there is a single text.
      for (auto& [key, existing] : fields_) {
        if (key != number) continue;
        if (auto* list = std::get_if<std::vector<std::string>>(&existing)) {
          list->push_back(*text);
          return;
        }
      }
      stored = std::vector<std::string>{*text};
    } else {
      stored = *text;
    }
  } else {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (!std::is_same_v<T, IVJPEG> && !std::is_same_v<T, std::string>) stored = v;
        },
        value);
  }
  // Replacing keeps one entry per name, which lets find stop at its first match.
  for (auto& [key, existing] : fields_) {
    if (key == number) {
      existing = std::move(stored);
      return;
    }
  }
  fields_.emplace_back(number, std::move(stored));
}

IVParsedCatalog parseIVCatalog(const std::string& path, bool wantPictures) {
  IVParsedCatalog catalog;
  EntityCollector collector(catalog);
  const auto result = IVParser(path, true, true, true, wantPictures).parse(collector);
  // A walk that stops early yields no catalog at all; the entities collected so far are discarded
  // with the exception.
  if (!result.ok()) throw CatalogError::corrupted(path + ": " + result.flaw);
  return catalog;
}

std::optional<std::string> ivMasterPath(const IVEntity& entity) {
  std::string path;
  if (const auto* tree = entity.get<std::string>("PATH_FileTree")) {
    path = *tree;
  } else {
    const auto* folder = entity.get<std::string>("PATH_Folder");
    const auto* name = entity.get<std::string>("INFO_FileName");
    if (!folder || !name) return std::nullopt;
    // The head's name is one component, as a name in the folder tree is.
    std::string component = *name;
    // A slash would split the name into two components: "a/b.jpg" becomes "a:b.jpg".
    for (auto& c : component)
      if (c == '/') c = ':';
    if (component.empty() || component == "." || component == "..") return std::nullopt;
    path = *folder + "/" + component;
  }
  // "/Photos/a.jpg" becomes "/Volumes/Photos/a.jpg" and "Disk/a.jpg" becomes
  // "/Volumes/Disk/a.jpg".
  if (!startsWithVolumes(path)) path = "/Volumes" + (path.front() == '/' ? path : "/" + path);
  return path;
}

}  // namespace tremoline::kit
