#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/model/catalog_location.h"
#include "platform/observable/subject.h"

namespace tremoline::platform {
class CatalogScanner;
}

namespace tremoline::kit {

/// Finds the catalogs of chosen kinds below one folder of a volume and publishes them, and later
/// changes, as catalog events. One search per object; one observer at a time.
///
/// The first phase always ends with one CatalogFirstQueryPhaseEnded event, carrying the last
/// location found (or, when nothing was found, a location without path of the unknown kind).
class CatalogBrowserQuery {
 public:
  /// Searches the volume's local folder ("/" for the start-up volume, the local mount of a
  /// "/Volumes/<name>" volume), or `searchRoot` when given.
  CatalogBrowserQuery(std::vector<CatalogType> types, CatalogVolume volume,
                      std::optional<std::string> searchRoot = std::nullopt);
  explicit CatalogBrowserQuery(const CatalogQuery& query);
  ~CatalogBrowserQuery();
  CatalogBrowserQuery(const CatalogBrowserQuery&) = delete;
  CatalogBrowserQuery& operator=(const CatalogBrowserQuery&) = delete;

  /// Subscribing starts the search. A second observer while one is attached gets
  /// CatalogBrowserError scanInProgress; kinds without a searchable extension (or no folder to
  /// search) give searchSetupError, after which the object stays busy.
  platform::Observable<CatalogEvent> scan();
  /// Ends the search and completes every stream.
  void stop();
  /// Asks the running search for a rescan (live changes).
  void rescan();

  /// The first desktop kind among `types` whose searchable extension the path's name ends with.
  static std::optional<CatalogType> kindForPath(const std::string& path, const std::vector<CatalogType>& types);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tremoline::kit
