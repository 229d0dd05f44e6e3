// The folder layouts of copied files: their names and the folders a file is placed in.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include "core/util/date_formatter.h"
#include "kit/conversion/export_location.h"
#include "kit/folders/folders_catalog_creator.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

namespace {

// Looked up on first use and kept for the life of the process, so photos without a project all get
// the same folder name. The returned reference stays valid because the string is static.
const std::string& untitledProjectName() {
  static const std::string name = platform::localized("Project.Untitled");
  return name;
}

// A name from the source catalog never climbs out of its folder or adds levels.
std::string safeComponent(const std::string& name) { return sanitizedPathComponent(name); }

const std::string& mastersFolderName() {
  static const std::string name = platform::localized("FoldersCatalogCreatorOptions.FolderName.Masters");
  return name;
}
const std::string& videosFolderName() {
  static const std::string name = platform::localized("FoldersCatalogCreatorOptions.FolderName.Videos");
  return name;
}
const std::string& previewsFolderName() {
  static const std::string name = platform::localized("FoldersCatalogCreatorOptions.FolderName.Previews");
  return name;
}

// An empty side adds no separator or level. `b` has to be relative, since the path operator lets
// an absolute right side replace `a`. Normalizing works on the text alone and does not look at the
// disk.
std::string joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return (std::filesystem::path(a) / b).lexically_normal().string();
}

}  // namespace

// The tree's own folders, below the folder the user chose.
std::string FoldersCatalogCreatorOptions::finalTreeFolderPath() const {
  return joined(outputFolderPath_, safeComponent(outputName_));
}
// While a working name is set, the masters, videos and previews paths built on this one all lie in
// the working folder. A path fetched earlier goes stale once the name is set or reset, so set it
// before asking for any of them.
std::string FoldersCatalogCreatorOptions::treeFolderPath() const {
  return _workingFolderName ? joined(outputFolderPath_, *_workingFolderName) : finalTreeFolderPath();
}
std::string FoldersCatalogCreatorOptions::masterFolderPath() const {
  return joined(treeFolderPath(), mastersFolderName());
}
// Without separate hierarchies videos share the masters' folder, and their names then compete with
// those of the photos.
std::string FoldersCatalogCreatorOptions::videoFolderPath() const {
  if (!separateImageAndVideoMasterHierarchies) return masterFolderPath();
  return joined(treeFolderPath(), videosFolderName());
}
std::string FoldersCatalogCreatorOptions::previewFolderPath() const {
  return joined(treeFolderPath(), previewsFolderName());
}

std::string displayText(FolderLayoutType layout) {
  switch (layout) {
    case FolderLayoutType::Flat:
      return "flat";
    case FolderLayoutType::YearMonth:
      return "by Year/Month";
    case FolderLayoutType::YearMonthDay:
      return "by Year/Month/Day";
    case FolderLayoutType::ProjectYearMonth:
      return "by Project/Year/Month";
    case FolderLayoutType::ProjectYearMonthDay:
      return "by Project/Year/Month/Day";
    case FolderLayoutType::Project:
      return "by Project";
    case FolderLayoutType::YearYearMonthDay:
      return "by YYYY/YYYY-MM-DD";
  }
  // Reached only by a value outside the enumerators, for instance one cast from an integer.
  return {};
}

// folderLayoutTypeFromName compares against these strings, so changing one also changes which
// names are accepted there.
std::string shortName(FolderLayoutType layout) {
  switch (layout) {
    case FolderLayoutType::Flat:
      return "Flat";
    case FolderLayoutType::YearMonth:
      return "YearMonth";
    case FolderLayoutType::YearMonthDay:
      return "YearMonthDay";
    case FolderLayoutType::ProjectYearMonth:
      return "ProjectYearMonth";
    case FolderLayoutType::ProjectYearMonthDay:
      return "ProjectYearMonthDay";
    case FolderLayoutType::Project:
      return "Project";
    case FolderLayoutType::YearYearMonthDay:
      return "YYYY/YYYY-MM-DD";
  }
  return {};
}

bool isProjectBased(FolderLayoutType layout) {
  return layout == FolderLayoutType::ProjectYearMonth || layout == FolderLayoutType::ProjectYearMonthDay ||
         layout == FolderLayoutType::Project;
}

// Matching is exact and case-sensitive: "flat" is found in the table and "Flat" through its short
// name, while "FLAT" gives nullopt. Note that "year" selects the YYYY/YYYY-MM-DD layout, not a
// folder per year alone.
std::optional<FolderLayoutType> folderLayoutTypeFromName(const std::string& name) {
  static const std::vector<std::pair<std::string, FolderLayoutType>> names = {
      {"flat", FolderLayoutType::Flat},
      {"year-month", FolderLayoutType::YearMonth},
      {"year-month-day", FolderLayoutType::YearMonthDay},
      {"project-year-month", FolderLayoutType::ProjectYearMonth},
      {"project-year-month-day", FolderLayoutType::ProjectYearMonthDay},
      {"project", FolderLayoutType::Project},
      {"year", FolderLayoutType::YearYearMonthDay},
      {"year/year-month-day", FolderLayoutType::YearYearMonthDay},
  };
  for (const auto& [text, layout] : names) {
    if (text == name) return layout;
  }
  // The bound has to cover the raw value of each layout; one numbered above 6 would not be found
  // by its short name.
  for (int raw = 0; raw <= 6; ++raw) {
    if (shortName(static_cast<FolderLayoutType>(raw)) == name) return static_cast<FolderLayoutType>(raw);
  }
  return std::nullopt;
}

// Gives the folder levels from the outermost in, which the caller joins below its root; an empty
// list places the file in the root itself. The project level is settled first and the date levels
// follow it.
std::vector<std::string> folderComponents(FolderLayoutType layout, const std::optional<std::string>& projectName,
                                          const std::optional<std::chrono::system_clock::time_point>& captureDate,
                                          DistinctFolderNames* projects, const std::optional<std::string>& projectKey) {
  std::vector<std::string> components;
  // With `projects` given, the name and key go to that shared object, which picks the folder;
  // without it the name is only sanitized, so equal names share one folder.
  const auto projectFolder = [projects, &projectKey](const std::string& name) {
    return projects ? projects->folderFor(name, projectKey) : safeComponent(name);
  };
  if (layout == FolderLayoutType::ProjectYearMonth || layout == FolderLayoutType::ProjectYearMonthDay) {
    // A photo without a project simply loses this level here, as the date levels still sort it.
    // The project-only layout has no other level, hence its untitled folder.
    if (projectName) components.push_back(projectFolder(*projectName));
  } else if (layout == FolderLayoutType::Project) {
    if (projectName)
      components.push_back(projectFolder(*projectName));
    else
      components.push_back(projects ? projects->untitledFolder(untitledProjectName())
                                    : safeComponent(untitledProjectName()));
  }
  // Leaving before the date is looked at keeps undated photos of these two layouts out of the
  // undated folder.
  if (layout == FolderLayoutType::Flat || layout == FolderLayoutType::Project) return components;
  if (!captureDate) {
    // One folder replaces all the date levels, below the project's folder if there is one.
    components.push_back(kUndatedFolderName);
    return components;
  }
  const std::time_t seconds = core::shownSecond(*captureDate);
  // localtime_r fills this local struct, where localtime would share one buffer between threads.
  // The day follows the process's time zone, so a photo taken near midnight can change folders
  // with that setting.
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0: 121 and 2 become 2021 and 3.
  const int year = local.tm_year + 1900, month = local.tm_mon + 1, day = local.tm_mday;
  components.push_back(dateFolderName(year, 4));
  if (layout == FolderLayoutType::YearYearMonthDay) {
    // Three ints of at most 11 characters, two hyphens and the terminator need 36 bytes, so even
    // an extreme year is not cut.
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    // The full date repeats the year of the level above: 5 March 2021 gives "2021-03-05" inside
    // the year's folder.
    components.push_back(text);
    return components;
  }
  components.push_back(dateFolderName(month, 2));
  // The layouts that stop at the month skip this level.
  if (layout == FolderLayoutType::YearMonthDay || layout == FolderLayoutType::ProjectYearMonthDay) {
    components.push_back(dateFolderName(day, 2));
  }
  return components;
}

}  // namespace tremoline::kit
