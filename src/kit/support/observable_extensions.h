#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/observable/cancellable.h"
#include "platform/observable/subject.h"

namespace tremoline::kit {

/// Text of an error carried by a stream.
inline std::string errorDescription(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown error";
}

/// Passes values and completion on; an error is logged at error level on the kit's logger and then
/// passed on unchanged.
template <class T>
platform::Observable<T> logError(platform::Observable<T> source) {
  return platform::Observable<T>([source = std::move(source)](platform::Observer<T> observer) {
    auto onError = observer.onError;
    observer.onError = [onError](std::exception_ptr error) {
      KespCatalogKitModule::log(platform::LogLevel::error, [&] { return errorDescription(error); },
                                {"logError()", __FILE__, __LINE__});
      if (onError) onError(error);
    };
    return source.subscribe(std::move(observer));
  });
}

/// Calls `callback` with each value, then passes the value on unchanged.
template <class T>
platform::Observable<T> passOutput(platform::Observable<T> source, std::function<void(const T&)> callback) {
  return platform::Observable<T>(
      [source = std::move(source), callback = std::move(callback)](platform::Observer<T> observer) {
        auto onValue = observer.onValue;
        observer.onValue = [onValue, callback](const T& value) {
          if (callback) callback(value);
          if (onValue) onValue(value);
        };
        return source.subscribe(std::move(observer));
      });
}

/// Subscribes and ignores every event; the subscription lasts as long as the returned token.
template <class T>
platform::AnyCancellable sinkDiscardingEvents(const platform::Observable<T>& source) {
  return source.subscribe(platform::Observer<T>{[](const T&) {}, [](std::exception_ptr) {}, [] {}});
}

/// As above, keeping the token in `store`.
template <class T>
void sinkDiscardingEvents(const platform::Observable<T>& source, std::vector<platform::AnyCancellable>& store) {
  store.push_back(sinkDiscardingEvents(source));
}

}  // namespace tremoline::kit
