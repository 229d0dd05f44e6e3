#include "kit/mlmodels/model_library.h"

#include "kit/mlmodels/mlmodels_log.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

void ModelUsage::recordPrediction(std::string_view member) {
  std::lock_guard lock(mutex_);
  used_.emplace(member);
}

bool ModelUsage::anyModelUsed() const {
  std::lock_guard lock(mutex_);
  return !used_.empty();
}

std::set<std::string> ModelUsage::usedMembers() const {
  std::lock_guard lock(mutex_);
  return used_;
}

ModelLibrary::ModelLibrary(std::filesystem::path folder, std::shared_ptr<ModelUsage> usage)
    : folder_(std::move(folder)), usage_(std::move(usage)) {}

std::filesystem::path ModelLibrary::standardFolder() {
  try {
    return KespCatalogKitModule::bundle() / KespCatalogKitModule::mlModelsSubdirectory;
  } catch (const KitResourceBundleError&) {
    // Without resources there are no models: every member takes its no-model path.
    return {};
  }
}

std::shared_ptr<const ConversionModel> ModelLibrary::load(std::string_view member) const {
  const ModelMember* descriptor = findModelMember(member);
  if (descriptor == nullptr) return nullptr;
  // Member names are fixed identifiers, so the path cannot leave the folder.
  auto path = folder_ / (std::string(member) + ".json");
  std::error_code error;
  if (folder_.empty() || !std::filesystem::is_regular_file(path, error)) return nullptr;
  try {
    return ConversionModel::fromFile(*descriptor, path);
  } catch (const ConversionModelError& failure) {
    // A broken model file is treated as no model, but said so: a silently ignored file would make
    // conversions quietly fall back.
    mlmodelsLogWarning(failure.what(), "load(member:)");
    return nullptr;
  }
}

ModelHolder::ModelHolder(std::shared_ptr<const ModelLibrary> library, std::string member)
    : library_(std::move(library)), member_(std::move(member)) {}

const ConversionModel* ModelHolder::model() const {
  std::call_once(once_, [this] {
    if (library_) model_ = library_->load(member_);
  });
  return model_.get();
}

std::optional<double> ModelHolder::predict(std::span<const double> values) const {
  const ConversionModel* loaded = model();
  if (loaded == nullptr) return std::nullopt;
  double value = loaded->predict(values);
  if (library_->usage()) library_->usage()->recordPrediction(member_);
  return value;
}

std::optional<double> ModelHolder::predict(const std::map<std::string, double>& namedValues) const {
  const ConversionModel* loaded = model();
  if (loaded == nullptr) return std::nullopt;
  double value = loaded->prediction(ModelInput::fromNamedValues(loaded->member(), namedValues)).value();
  if (library_->usage()) library_->usage()->recordPrediction(member_);
  return value;
}

}  // namespace tremoline::kit
