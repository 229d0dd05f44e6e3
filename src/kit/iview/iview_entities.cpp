#include "kit/iview/iview_entities.h"

#include "kit/model/catalog_errors.h"

namespace tremoline::kit {

namespace {

class EntityCollector final : public IVParserDelegate {
 public:
  explicit EntityCollector(IVParsedCatalog& catalog) : catalog_(catalog) {}
  void parsedElement(std::uint32_t uid, std::string_view name, const IVFieldValue& value) override {
    if (name == "UF_Definition") {
      if (const auto* text = std::get_if<std::string>(&value)) catalog_.customFields.push_back(*text);
      return;
    }
    catalog_.entities[uid].store(name, value);
  }

 private:
  IVParsedCatalog& catalog_;
};

bool startsWithVolumes(const std::string& path) { return path == "/Volumes" || path.rfind("/Volumes/", 0) == 0; }

}  // namespace

const IVEntityValue* IVEntity::find(std::string_view name) const {
  for (const auto& [key, value] : fields_)
    if (key == name) return &value;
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
  IVEntityValue stored;
  if (const auto* jpeg = std::get_if<IVJPEG>(&value)) {
    stored = IVPictureLocation{jpeg->offset, static_cast<std::uint32_t>(jpeg->bytes.size())};
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    if (IVParser::isRepeatingField(name)) {
      for (auto& [key, existing] : fields_) {
        if (key != name) continue;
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
  for (auto& [key, existing] : fields_) {
    if (key == name) {
      existing = std::move(stored);
      return;
    }
  }
  fields_.emplace_back(name, std::move(stored));
}

IVParsedCatalog parseIVCatalog(const std::string& path, bool wantPictures) {
  IVParsedCatalog catalog;
  EntityCollector collector(catalog);
  const auto result = IVParser(path, true, true, true, wantPictures).parse(collector);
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
    for (auto& c : component)
      if (c == '/') c = ':';
    if (component.empty() || component == "." || component == "..") return std::nullopt;
    path = *folder + "/" + component;
  }
  if (!startsWithVolumes(path)) path = "/Volumes" + (path.front() == '/' ? path : "/" + path);
  return path;
}

}  // namespace tremoline::kit
