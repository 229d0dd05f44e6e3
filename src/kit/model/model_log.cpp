/*
 * Holds the logger as a function-local static, built on the first call.
 */
#include "kit/model/model_log.h"

namespace tremoline::kit {

platform::Logger& modelLogger() {
  static platform::Logger logger("TremolineCatalogKit");
  return logger;
}

}  // namespace tremoline::kit
