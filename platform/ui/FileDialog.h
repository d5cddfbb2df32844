#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kvo::ui {

// The file-open dialog. Returns the chosen path, or an empty string when the user cancels.
QString ShowOpen(QWidget* parent, const QString& title, const QString& filter,
                 const QString& defaultExtension);

// Tests answer the next dialogs without opening them, in order.
void SetNextFileNames(const QStringList& fileNames);

} // namespace kvo::ui
