#include <QApplication>
#include <QCommandLineParser>
#include <QFileDialog>
#include <QFileInfo>

#include "ui/desktop_program.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Tremoline");
  QApplication::setOrganizationName("Tremoline");
  QCommandLineParser parser;
  parser.setApplicationDescription("Converts the catalog of one photo application into a catalog of another.");
  parser.addHelpOption();
  parser.addPositionalArgument("catalog", "The catalog or folder to convert.");
  parser.process(application);
  return tremoline::ui::runDesktopProgram(application, parser.positionalArguments().value(0));
}
