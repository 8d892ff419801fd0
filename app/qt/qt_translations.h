#pragma once
// Qt's own texts in Japanese, like the rest of the program: the file dialog,
// a text field's context menu and the standard buttons come from Qt, which
// otherwise speaks English.

namespace kvui {

// Loads Qt's Japanese catalogue from Qt's translations folder (on Debian the
// package qt6-translations-l10n) into the running application, whatever the
// locale. False when it is not there: Qt's texts then stay in English.
bool installQtTranslations();

}  // namespace kvui
