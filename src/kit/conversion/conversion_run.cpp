#include "kit/conversion/conversion_run.h"

#include "kit/conversion/conversion_coordinator.h"

namespace tremoline::kit {

ConversionRunOutcome runConversion(const std::shared_ptr<CatalogHelper>& reader,
                                   const std::shared_ptr<CatalogCreator>& creator,
                                   const std::function<void(const CatalogCreationState&)>& onState,
                                   const std::function<bool()>& cancel,
                                   const std::function<void()>& onPrepared) {
  ConversionRunOutcome outcome;
  ConversionCoordinator coordinator(reader, creator);
  {
    auto subscription = coordinator.prepare().subscribe([](const CatalogReadingProgress&) {},
                                                        [&](std::exception_ptr error) { outcome.error = error; });
  }
  if (onPrepared) onPrepared();
  if (outcome.error) return outcome;
  const auto pollCancel = [&] {
    if (cancel && !coordinator.isCancelled() && cancel()) coordinator.cancel([] {});
  };
  auto subscription = coordinator.exportCatalog([&](const CatalogCreatorResult& result) { outcome.result = result; })
                          .subscribe(
                              [&](const CatalogCreationState& state) {
                                pollCancel();
                                if (onState) onState(state);
                              },
                              [&](std::exception_ptr error) { outcome.error = error; });
  return outcome;
}

}  // namespace tremoline::kit
