#include "core/db/interrupt_on_cancel.h"

namespace tremoline::core::db {

InterruptOnCancel::InterruptOnCancel(Database& database, const HasCancellation* cancellation) {
  if (cancellation == nullptr || !database.isOpen()) return;
  previous_ = database.interruptWhen(cancellation);
  database_ = &database;
}

InterruptOnCancel::~InterruptOnCancel() {
  if (database_ == nullptr || !database_->isOpen()) return;
  try {
    database_->interruptWhen(previous_);
  } catch (const DatabaseError&) {
    // A connection closed meanwhile has no handler left to put back.
  }
}

}  // namespace tremoline::core::db
