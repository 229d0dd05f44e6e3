/*
 * Picks the destination folder of each exported file and opens numbered folders where a file name
 * is already taken. A manager turns an item into a key, which groups folders, and a path, which
 * names the first folder of that group. Both go to choose(), which reuses a listed location, takes
 * the caller's root or has the builder make a new one. The lists per key stay in the manager and
 * grow from call to call, so the folder a file gets depends on the files placed before it.
 */
#include "kit/conversion/export_location.h"

#include <cstdio>
#include <ctime>

#include "core/util/date_formatter.h"
#include "core/util/path_string_helpers.h"
#include "kit/model/catalog_definitions.h"
#include "kit/reader/engine_support.h"

namespace tremoline::kit {

ExportLocation::ExportLocation(std::shared_ptr<CatalogEntity> rootEntity) : entity_(std::move(rootEntity)) {}

ExportLocation::ExportLocation(std::string relativePath, std::shared_ptr<CatalogEntity> entity,
                               std::optional<bool> entityIsNew)
    : relativePath_(std::move(relativePath)), entity_(std::move(entity)), entityIsNew_(entityIsNew) {}

std::string sanitizedPathComponent(const std::string& name) { return core::sanitizedPathComponent(name); }

// The digits are a minimum width filled with zeros: 3 with 2 digits gives "03", while a longer
// number keeps its digits, so 12021 with 4 stays "12021".
std::string dateFolderName(int number, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*d", digits, number);
  return text;
}

namespace {

using Locations = std::map<std::string, std::vector<std::shared_ptr<ExportLocation>>>;

// Selects the "Versions #n" folder names and their numbering in choose(); an absent type takes the
// plain numbers.
bool isLuminar34(const std::optional<CatalogType>& type) {
  return type && (type->rawValue() == 10 || type->rawValue() == 11);
}

// The path-component join of path strings: no separator after an empty base.
std::string appendComponent(const std::string& base, const std::string& component) {
  // A separator here would turn a relative path such as "1" into the absolute "/1".
  if (base.empty()) return component;
  if (base.back() == '/') return base + component;
  return base + "/" + component;
}

// The shared walk of both managers; `path` and `reuseRoot` carry what differs.
std::optional<ExportLocationChoice> choose(Locations& locations, const ExportLocationBuilder& building,
                                           const std::optional<CatalogType>& catalogType, const std::string& name,
                                           const std::string& key, const std::string& basePath,
                                           const std::shared_ptr<ExportLocation>& root, bool ignoringDuplicates) {
  // A name as the file systems the catalogs are opened on compare it.
  const std::string n = core::fileSystemNameKey(name);
  const int start = isLuminar34(catalogType) ? 1 : 0;
  // The first use of a key makes an empty list, which is how a new group is recognized below.
  auto& list = locations[key];
  std::optional<int> number;
  if (!list.empty()) {
    // The group's first folder takes the file even if it holds the name, so no numbered folder is
    // opened.
    if (ignoringDuplicates) {
      list.front()->insert(n);
      return ExportLocationChoice{list.front(), false};
    }
    // Folders are tried in the order they were made, so a name lands in the earliest one without
    // it.
    for (const auto& location : list) {
      if (!location->holds(n)) {
        location->insert(n);
        return ExportLocationChoice{location, false};
      }
    }
    // Reached when every folder of the group holds the name. With one folder listed the next is
    // "1", or "Versions #2" for the types that start at 1; a third file of that name then gets "2"
    // or "Versions #3".
    number = start + static_cast<int>(list.size());
  }
  std::string path = basePath;
  if (number) {
    path = appendComponent(path,
                           isLuminar34(catalogType) ? "Versions #" + std::to_string(*number) : std::to_string(*number));
  }
  // A number makes the path non-empty, so this is met only by the first file of a group without a
  // base path. The root joins the list like any other folder, and later duplicates go to numbered
  // folders beneath it.
  if (path.empty() && root) {
    list.push_back(root);
    root->insert(n);
    return ExportLocationChoice{root, false};
  }
  auto [entity, isNew] = building(path);
  auto location = std::make_shared<ExportLocation>(path, std::move(entity), isNew);
  // The name is recorded before the location is handed out, so the next file of that name finds it
  // taken.
  location->insert(n);
  list.push_back(location);
  return ExportLocationChoice{location, true};
}

struct DateParts {
  int year, month, day;
};

// Splits the date in the process's local time zone, which decides the day folder of a capture near
// midnight. The tm fields count years from 1900 and months from 0: 121 and 2 become 2021 and
// March.
DateParts localParts(Date date) {
  const std::time_t t = core::shownSecond(date);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace

FlatExportLocationManager::FlatExportLocationManager(ExportLocationBuilder building,
                                                     std::optional<CatalogType> catalogType,
                                                     FlatExportLocationManagerStyle style)
    : building_(std::move(building)), catalogType_(std::move(catalogType)), style_(style) {}

std::optional<ExportLocationChoice> FlatExportLocationManager::location(const MasterCatalogObject& item,
                                                                        const std::shared_ptr<ExportLocation>& root,
                                                                        bool ignoringDuplicates) {
  const auto name = item.fileName();
  if (!name) return std::nullopt;
  // In the flat style both strings stay empty, so all items share one group that begins at the
  // root, when one is given.
  std::string key;
  std::string path;
  if (style_ == FlatExportLocationManagerStyle::Project) {
    const auto project = item.projectName();
    if (project) {
      path = projectFolders_->folderFor(*project, item.projectKey());
      // The colon keeps a project's group apart from that of the items without a project, whose
      // key stays empty.
      key = path + ":";
    } else {
      path = projectFolders_->untitledFolder(engine_detail::localized("Project.Untitled"));
    }
  }
  return choose(locations_, building_, catalogType_, *name, key, path, root, ignoringDuplicates);
}

CaptureDateExportLocationManager::CaptureDateExportLocationManager(ExportLocationBuilder building,
                                                                   CaptureDateExportLocationManagerStyle style,
                                                                   std::optional<CatalogType> catalogType)
    : building_(std::move(building)), style_(style), catalogType_(std::move(catalogType)) {}

// The root is not used: choose() gets a null one, so the first folder of each group also comes
// from the builder.
std::optional<ExportLocationChoice> CaptureDateExportLocationManager::location(
    const MasterCatalogObject& item, const std::shared_ptr<ExportLocation>& /*root*/, bool ignoringDuplicates) {
  const auto name = item.fileName();
  if (!name) return std::nullopt;
  using Style = CaptureDateExportLocationManagerStyle;
  std::string key;
  std::string path;
  const auto date = item.captureDate();
  if (!date) {
    // This comes before the style is looked at, so undated items share one folder even in the
    // project styles.
    key = path = kUndatedFolderName;
  } else {
    const auto [y, m, d] = localParts(*date);
    const std::string ym = dateFolderName(y, 4) + "/" + dateFolderName(m, 2);
    const std::string ymd = ym + "/" + dateFolderName(d, 2);
    const auto project = item.projectName();
    switch (style_) {
      case Style::Year:
        key = path = dateFolderName(y, 4);
        break;
      case Style::YearMonth:
        key = path = ym;
        break;
      case Style::YearMonthDay:
        key = path = ymd;
        break;
      case Style::ProjectYearMonth:
      case Style::ProjectYearMonthDay: {
        const std::string dated = style_ == Style::ProjectYearMonth ? ym : ymd;
        if (project) {
          const auto projectFolder = projectFolders_->folderFor(*project, item.projectKey());
          // The key joins with a colon where the path has a slash, so a project's dated group
          // differs from the plain dated key of items without a project.
          key = projectFolder + ":" + dated;
          path = appendComponent(projectFolder, dated);
        } else {
          key = path = dated;
        }
        break;
      }
      case Style::Project:
        // The items of no project and a project named "Default" keep folders apart.
        path = project ? projectFolders_->folderFor(*project, item.projectKey())
                       : projectFolders_->untitledFolder("Default");
        key = project ? path + ":" : std::string();
        break;
      case Style::YearYearMonthDay: {
        char buffer[64];
        // The year is written twice, as the parent folder and within the day's name: 7 March 2021
        // gives "2021/2021-03-07".
        std::snprintf(buffer, sizeof buffer, "%04d/%04d-%02d-%02d", y, y, m, d);
        key = path = buffer;
        break;
      }
    }
  }
  return choose(locations_, building_, catalogType_, *name, key, path, nullptr, ignoringDuplicates);
}

}  // namespace tremoline::kit
