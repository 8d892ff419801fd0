#include "app/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kvui {

bool installQtTranslations() {
  // Owned by the application, so that it lives as long as the texts are used.
  auto* translator = new QTranslator(QCoreApplication::instance());
  // "qt" is the catalogue that pulls in the modules' own (qtbase_ja and so on).
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qt"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace kvui
