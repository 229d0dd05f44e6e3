/*
 * Turns the events of a folder scanner into catalog events for the chosen kinds on one volume.
 * Subscribing to scan() claims the single scan slot, works out extensions and root folder,
 * attaches the observer to a subject and then starts the scanner, whose paths are classified again
 * by kindForPath before they are forwarded. The data lives in a shared State that the callbacks
 * hold weakly, so they do not prolong its life. stop(), which the destructor also calls, ends the
 * scanner, the forwarding and the stream, in that order.
 */
#include "kit/model/catalog_browser_query.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "kit/model/model_log.h"
#include "platform/scanner/catalog_scanner.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace {

std::string lowered(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 can have.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

// The lock covers the slot, the stopped flag, the scanner pointer and lastAdded. Types, volume and
// root do not change after construction, so the event handler reads them without it.
struct CatalogBrowserQuery::State {
  std::vector<CatalogType> types;
  CatalogVolume volume;
  std::optional<std::string> searchRoot;
  std::mutex lock;
  bool scanSlotHeld = false;
  bool stopped = false;
  std::unique_ptr<platform::CatalogScanner> scanner;
  platform::AnyCancellable forwarding;
  platform::Subject<CatalogEvent> subject;
  // Kept for the event that ends the first phase; a later removal does not clear it.
  std::optional<CatalogEvent> lastAdded;

  State(std::vector<CatalogType> t, CatalogVolume v, std::optional<std::string> root)
      : types(std::move(t)), volume(std::move(v)), searchRoot(std::move(root)) {}
};

CatalogBrowserQuery::CatalogBrowserQuery(std::vector<CatalogType> types, CatalogVolume volume,
                                         std::optional<std::string> searchRoot)
    : state_(std::make_shared<State>(std::move(types), std::move(volume), std::move(searchRoot))) {}

// No search root is passed on, so scan() derives the folder from the volume.
CatalogBrowserQuery::CatalogBrowserQuery(const CatalogQuery& query) : CatalogBrowserQuery(query.types, query.volume) {}

CatalogBrowserQuery::~CatalogBrowserQuery() { stop(); }

// Candidates are tried in the order of allDesktopCatalogTypes(), not in that of `types`. Case is
// ignored and only the text after the last dot counts, so "/p/Trip.old.LRCAT" is looked up as
// "lrcat". A name without a dot gives nullopt, and so does one ending in a dot, since kinds with
// an empty extension are skipped.
std::optional<CatalogType> CatalogBrowserQuery::kindForPath(const std::string& path,
                                                            const std::vector<CatalogType>& types) {
  std::string name = lowered(std::filesystem::path(path).filename().string());
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string ext = name.substr(dot + 1);
  std::optional<CatalogType> withoutIdentifier;
  for (auto desktop : allDesktopCatalogTypes()) {
    auto kind = rawValue(desktop);
    if (std::find(types.begin(), types.end(), kind) == types.end()) continue;
    auto searchable = kind.searchableExtension();
    if (!searchable || searchable->empty() || lowered(*searchable) != ext) continue;
    // Of two kinds sharing an extension, the one with a type identifier is the current one
    // (luminar4 rather than luminar3).
    if (kind.UTTypeIdentifier()) return kind;
    // The first match without an identifier is only a fallback; the loop goes on in case a later
    // kind has one.
    if (!withoutIdentifier) withoutIdentifier = kind;
  }
  return withoutIdentifier;
}

platform::Observable<CatalogEvent> CatalogBrowserQuery::scan() {
  // The observable may outlive the query. With a weak pointer a late subscription finds the state
  // gone and reports `destroyed` instead of reviving it.
  std::weak_ptr<State> weak = state_;
  return platform::Observable<CatalogEvent>([weak](platform::Observer<CatalogEvent> observer) {
    auto state = weak.lock();
    if (!state) {
      if (observer.onError)
        observer.onError(std::make_exception_ptr(CatalogBrowserError(CatalogBrowserError::Case::destroyed)));
      return platform::AnyCancellable();
    }
    std::unique_lock lock(state->lock);
    if (state->scanSlotHeld) {
      // Released before the observer is called, because an observer that answers by calling stop()
      // or rescan() would lock the same non-recursive mutex again.
      lock.unlock();
      if (observer.onError) {
        observer.onError(std::make_exception_ptr(CatalogBrowserError(CatalogBrowserError::Case::scanInProgress)));
      }
      return platform::AnyCancellable();
    }
    state->scanSlotHeld = true;

    std::vector<std::string> extensions;
    for (const auto& type : state->types) {
      if (type.searchableExtension() && !type.searchableExtension()->empty()) {
        extensions.push_back(lowered(*type.searchableExtension()));
      }
    }
    // An explicit root wins, then "/" for the start-up volume, then the local mount looked up by
    // volume name. If the lookup finds none, the root stays empty and the setup error follows.
    std::optional<std::string> root = state->searchRoot;
    if (!root) {
      if (state->volume.volumeURL() == "/") {
        root = std::string("/");
      } else {
        root = platform::VolumeService::shared().localMountPoint(state->volume.name());
      }
    }
    if (extensions.empty() || !root) {
      lock.unlock();
      if (observer.onError) {
        observer.onError(std::make_exception_ptr(CatalogBrowserError(CatalogBrowserError::Case::searchSetupError)));
      }
      return platform::AnyCancellable();
    }

    // The observer is attached before the scanner exists, so it cannot miss the first results.
    auto token = state->subject.subscribe(std::move(observer));
    // The lock is still held here, so a concurrent stop() has either set the flag already, and no
    // scanner is created, or runs afterwards and finds the scanner to stop.
    if (state->stopped) return token;
    platform::CatalogScannerOptions options;
    options.extensions = extensions;
    options.packageExtensions = {
        "aplibrary", "migratedaplibrary", "photoslibrary", "migratedphotolibrary", "migratedphotoslibrary",
        "cocatalog"};
    state->scanner = std::make_unique<platform::CatalogScanner>(*root, options);
    std::string scanRoot = *root;
    // The state owns both the scanner and this subscription, so capturing it strongly could form a
    // cycle that keeps it alive.
    state->forwarding = state->scanner->events().subscribe([weak, scanRoot](const platform::ScanEvent& event) {
      auto owner = weak.lock();
      if (!owner) return;
      // The scanner reports only a path, so the kind is worked out again here. A path that fits no
      // chosen kind is logged and dropped.
      auto makeLocation = [&owner](const std::string& path) -> std::optional<CatalogLocation> {
        auto kind = kindForPath(path, owner->types);
        if (!kind) {
          TREMOLINE_MODEL_LOG(platform::LogLevel::warning, "Failed to validate location " + path);
          return std::nullopt;
        }
        return CatalogLocation(owner->volume, *kind, std::filesystem::path(path).filename().string(), path);
      };
      switch (event.kind) {
        case platform::ScanEvent::Kind::added:
        case platform::ScanEvent::Kind::removed:
        case platform::ScanEvent::Kind::changed: {
          auto location = makeLocation(event.path);
          if (!location) return;
          auto type = event.kind == platform::ScanEvent::Kind::added     ? CatalogEventType::CatalogAdded
                      : event.kind == platform::ScanEvent::Kind::removed ? CatalogEventType::CatalogRemoved
                                                                         : CatalogEventType::CatalogChanged;
          CatalogEvent catalogEvent{*location, type};
          if (type == CatalogEventType::CatalogAdded) {
            // The guard ends with this block, before the event is sent, so an observer may call
            // stop() or rescan() from its handler.
            std::lock_guard guard(owner->lock);
            owner->lastAdded = catalogEvent;
          }
          owner->subject.send(catalogEvent);
          break;
        }
        case platform::ScanEvent::Kind::firstPhaseEnded: {
          // Copied under the lock and sent outside it. After additions of A and then B, the
          // closing event carries the location of B.
          std::optional<CatalogEvent> last;
          {
            std::lock_guard guard(owner->lock);
            last = owner->lastAdded;
          }
          CatalogLocation location =
              last ? last->location : CatalogLocation(owner->volume, CatalogType::unknown(), "", std::nullopt);
          owner->subject.send(CatalogEvent{location, CatalogEventType::CatalogFirstQueryPhaseEnded});
          break;
        }
      }
    });
    // Started last, once the forwarding is in place.
    state->scanner->start();
    return token;
  });
}

void CatalogBrowserQuery::rescan() {
  std::lock_guard lock(state_->lock);
  // There is no scanner before the first subscription, after a failed setup or after stop(); the
  // call then does nothing.
  if (state_->scanner) state_->scanner->rescan();
}

// The scanner is moved out under the lock but stopped outside it: the event handler takes the same
// lock, so a stop that waited for a running handler would hang. Completion comes last, after the
// source of events is cut off. A repeated call, such as the destructor's after an explicit stop,
// finds no scanner and only repeats the cancel and the completion.
void CatalogBrowserQuery::stop() {
  std::unique_ptr<platform::CatalogScanner> scanner;
  {
    std::lock_guard lock(state_->lock);
    state_->stopped = true;
    scanner = std::move(state_->scanner);
  }
  if (scanner) scanner->stop();
  state_->forwarding.cancel();
  state_->subject.sendCompleted();
}

}  // namespace tremoline::kit
