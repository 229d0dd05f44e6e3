#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/coordinator_task.h"

namespace tremoline::kit {

class AdobeLREntityGenerator;

/// Sets one catalog variable of Adobe_variablesTable: updates the value of the row with that name,
/// or inserts a row with a new identity. The value comes from a closure called when the task runs
/// (the entity counter is only known then). Values are integers, flags, reals, texts or binary data;
/// no value writes the empty text, the column's default (it is declared NOT NULL).
class LRUpdateAdobeVariableTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  using ValueProvider = std::function<std::optional<std::any>()>;

  LRUpdateAdobeVariableTask(std::string variableName, std::optional<std::string> variableType, ValueProvider closure);

  /// The "Adobe_entityIDCounter" task: its value is the generator's counter when it runs. Run it
  /// after every task that draws identifiers, so that the counter covers them all.
  static std::shared_ptr<LRUpdateAdobeVariableTask> entityCounter(std::shared_ptr<AdobeLREntityGenerator> generator);

  /// Needs an LRTaskContext when it inserts (the new row's identity comes from its generator).
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRUpdateAdobeVariableTask"; }
  std::string debugDescription() const override {
    return "LRUpdateAdobeVariableTask for variable '" + variableName + "'";
  }

  const std::string variableName;
  const std::optional<std::string> variableType;
  const ValueProvider closure;
};

}  // namespace tremoline::kit
