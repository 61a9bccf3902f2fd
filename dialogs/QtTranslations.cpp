#include "dialogs/QtTranslations.h"

#include <QLocale>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>
#include <memory>

#include "app/Languages.h"

namespace {

struct QtLanguage {
  const char* code;
  const char* name;
  const char* catalogueFallback = nullptr;  // Qt's texts where `name` has none
};

// Portuguese is Portugal's (Qt's texts are Brazil's: Debian ships no others);
// Slovenčina is Slovak. Romanian has no catalogue of Qt's own: Qt's dialogs
// keep their English there.
constexpr QtLanguage kQtLanguages[] = {
    {"CHS", "zh_CN"}, {"CHT", "zh_TW"}, {"ESP", "es"}, {"RUS", "ru"}, {"POR", "pt_PT", "pt_BR"},
    {"JPN", "ja"},    {"GER", "de"},    {"FRA", "fr"}, {"KOR", "ko"}, {"ITA", "it"},
    {"LAT", "lv"},    {"POL", "pl"},    {"ROM", "ro"}, {"SLV", "sk"}, {"UKR", "uk"},
};

// Whole-of-Qt catalogue first: for most languages "qt_xx" only names the
// module catalogues ("qtbase_xx" and others), for a few (Portugal's
// Portuguese) it is the only one there is. When it does not load (a module
// catalogue missing), "qtbase_xx" alone still gives the widgets' texts.
constexpr const char* kCatalogues[] = {"qt_", "qtbase_"};

// The one translator installed by Follow(), if any.
std::unique_ptr<QTranslator>& Installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

void RemoveInstalled() {
  if (Installed()) QCoreApplication::removeTranslator(Installed().get());
  Installed().reset();
}

// Loads exactly `file` (no shorter fallback name), or nothing.
std::unique_ptr<QTranslator> LoadCatalogue(const QString& file, const QString& folder) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(file, folder, QStringLiteral("-"))) return nullptr;
  return translator;
}

}  // namespace

QString QtTranslations::QtLanguageName(std::string_view code) {
  for (const QtLanguage& language : kQtLanguages)
    if (code == language.code) return QString::fromLatin1(language.name);
  return {};
}

bool QtTranslations::Follow(int languageIndex) {
  RemoveInstalled();
  if (languageIndex < 0 || languageIndex >= kLanguageCount) return false;
  const QString name = QtLanguageName(g_languages[languageIndex].code);
  // Numbers follow the language too: "0,5 MB" in German.
  QLocale::setDefault(name.isEmpty() ? QLocale(QLocale::English, QLocale::UnitedStates)
                                     : QLocale(name));
  if (name.isEmpty()) return false;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  QStringList names{name};
  for (const QtLanguage& language : kQtLanguages)
    if (g_languages[languageIndex].code == std::string_view(language.code) &&
        language.catalogueFallback)
      names << QString::fromLatin1(language.catalogueFallback);
  for (const QString& catalogueName : names) {
    for (const char* catalogue : kCatalogues) {
      std::unique_ptr<QTranslator> translator =
          LoadCatalogue(QLatin1String(catalogue) + catalogueName, folder);
      if (!translator) continue;
      QCoreApplication::installTranslator(translator.get());
      Installed() = std::move(translator);
      return true;
    }
  }
  return false;
}
