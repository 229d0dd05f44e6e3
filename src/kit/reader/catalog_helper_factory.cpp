/*
 * Turns a path into a catalog kind or a reader by handing a fresh probe to the recognition
 * functions. For a reader, recognition picks the reader kind, the path to open and a failure text,
 * and the registry then supplies the constructor for that kind. A missing constructor and a null
 * result both throw, so a returned reader is never null.
 */
#include "kit/reader/catalog_helper_factory.h"

#include "kit/model/model_log.h"
#include "kit/reader/catalog_probe.h"
#include "kit/reader/catalog_recognition.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

CatalogType CatalogHelperFactory::getCatalogType(const std::string& path) {
  return recognizeCatalogKind(CatalogProbe(path));
}

CatalogHelperPtr CatalogHelperFactory::getCatalogHelper(const std::string& path,
                                                        const CatalogHelperConfiguration& configuration,
                                                        const CatalogKindRegistry& registry) {
  auto choice = recognizeReader(CatalogProbe(path));
  auto constructor = registry.reader(choice.reader);
  if (!constructor) {
    throw CatalogError::notImplemented(std::string(readerClassName(choice.reader)) + " is not part of this build (" +
                                       choice.path + ")");
  }
  // From here on choice.path counts, not the argument: recognition decides which path the reader
  // opens.
  auto reader = (*constructor)(choice.path, configuration);
  if (!reader) throw CatalogError::cannotLoad(platform::localized(choice.failureKey, choice.failureDefault));
  // Only the two Photos readers log a schema version. One that cannot be found shows as "v.0", and
  // the reader is still returned.
  if (choice.reader == ReaderKind::newApplePhotos || choice.reader == ReaderKind::applePhotos) {
    KespCatalogKitModule::log(platform::LogLevel::debug,
                              [&] {
                                return std::string(choice.reader == ReaderKind::newApplePhotos
                                                       ? "Detected New Apple Photos v."
                                                       : "Detected Apple Photos v.") +
                                       std::to_string(photosLibrarySchemaVersion(choice.path).value_or(0));
                              },
                              {"getCatalogHelper(forContentAtPath:configuration:)", __FILE__, __LINE__});
  }
  return reader;
}

}  // namespace tremoline::kit
