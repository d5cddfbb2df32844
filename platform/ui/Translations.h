#pragma once

namespace kvo::ui {

// Makes Qt's standard dialogs and buttons (the file-open dialog, the text boxes' context menus) speak
// Chinese like the rest of the program, from Qt's own Chinese translations. Each program calls it once
// in main(), after creating its application. Returns whether the translations were found.
bool LoadChineseTranslations();

} // namespace kvo::ui
