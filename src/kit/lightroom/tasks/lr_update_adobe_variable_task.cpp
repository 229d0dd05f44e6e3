/*
 * Writes a single named row of Adobe_variablesTable with a value computed at run time. run calls
 * the closure, looks the name up, then either updates the value column alone or inserts a full row
 * whose identity comes from the context's entity generator. Both branches pass the value through
 * bindable, and a value it cannot convert throws before the write statement executes.
 */
#include "kit/lightroom/tasks/lr_update_adobe_variable_task.h"

#include <cstdint>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/lightroom/creator/adobe_lr_entity_generator.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/develop_settings.h"

namespace tremoline::kit {
namespace {

// The kinds the database layer binds; anything else has no faithful column value.
std::optional<core::db::DatabaseValue> bindable(const std::optional<std::any>& value) {
  using core::db::DatabaseValue;
  // Lightroom declares the column "value NOT NULL DEFAULT ''": no value is its empty default.
  if (!value || !value->has_value()) return DatabaseValue(std::string());
  const std::any& v = *value;
  // The pointer form of any_cast matches the exact stored type and yields null otherwise, so int
  // and int64_t each need their own test. A stored true is written as the integer 1.
  if (const auto* x = std::any_cast<bool>(&v)) return DatabaseValue(static_cast<std::int64_t>(*x ? 1 : 0));
  if (const auto* x = std::any_cast<int>(&v)) return DatabaseValue(static_cast<std::int64_t>(*x));
  if (const auto* x = std::any_cast<std::int64_t>(&v)) return DatabaseValue(*x);
  if (const auto* x = std::any_cast<double>(&v)) return DatabaseValue(*x);
  if (const auto* x = std::any_cast<std::string>(&v)) return DatabaseValue(*x);
  // A null character pointer becomes empty text, because constructing a std::string from null is
  // undefined.
  if (const auto* x = std::any_cast<const char*>(&v)) return DatabaseValue(std::string(*x ? *x : ""));
  if (const auto* x = std::any_cast<core::db::Blob>(&v)) return DatabaseValue(*x);
  if (const auto* x = std::any_cast<DatabaseValue>(&v)) return *x;
  // A type outside the list, such as float, ends here, and run turns the empty result into an
  // exception.
  return std::nullopt;
}

}  // namespace

LRUpdateAdobeVariableTask::LRUpdateAdobeVariableTask(std::string name, std::optional<std::string> type,
                                                     ValueProvider provider)
    : variableName(std::move(name)), variableType(std::move(type)), closure(std::move(provider)) {}

std::shared_ptr<LRUpdateAdobeVariableTask> LRUpdateAdobeVariableTask::entityCounter(
    std::shared_ptr<AdobeLREntityGenerator> generator) {
  return std::make_shared<LRUpdateAdobeVariableTask>("Adobe_entityIDCounter", std::nullopt,
                                                     [generator = std::move(generator)]() -> std::optional<std::any> {
                                                       // The closure shares ownership of the generator and
                                                       // reads its counter when called, not when the task
                                                       // is built. Without a generator the variable gets
                                                       // the empty text.
                                                       if (!generator) return std::nullopt;
                                                       return std::any(generator->currentLocalId());
                                                     });
}

std::unique_ptr<TaskResult> LRUpdateAdobeVariableTask::run(core::db::Database& db, CoordinatorTaskContext& context,
                                                           ConversionCoordinator& /*coordinator*/) {
  const std::optional<std::any> value = closure ? closure() : std::nullopt;
  const bool exists =
      db.fetchOne("    SELECT id_local, id_global, name\n    FROM Adobe_variablesTable\n    WHERE name = ?",
                  {variableName})
          .has_value();
  const auto cannotWrite = [&] {
    return LightroomError(LightroomError::Case::cannotWriteAdobeVariable, "Cannot write variable " + variableName);
  };
  if (exists) {
    const auto bound = bindable(value);
    if (!bound) throw cannotWrite();
    // SQLite ignores case in table names, so this is the table queried above. The row keeps its
    // type and identity.
    db.execute("UPDATE Adobe_VariablesTable\nSET value = ?\nWHERE name = ?", {*bound, variableName});
  } else {
    // The context is checked on this branch only: an update needs no new identity and runs with
    // any context.
    auto* lightroom = dynamic_cast<LRTaskContext*>(&context);
    if (!lightroom || !lightroom->entityGenerator)
      throw CatalogCreatorError::failedToRunTask(description(), "The task needs the catalog's entity generator");
    const auto entity = lightroom->entityGenerator->makeEntity("Adobe_variablesTable_" + variableName);
    const auto bound = bindable(value);
    if (!bound) throw cannotWrite();
    db.execute("INSERT into Adobe_variablesTable (id_local,id_global,name,type,value)\nvalues (?,?,?,?,?)",
               {entity.id_local, entity.uuid, variableName, variableType, *bound});
  }
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

}  // namespace tremoline::kit
