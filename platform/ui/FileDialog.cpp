/*
 * Lets the user pick one existing file through a Qt open dialog, unless a queue of file names set
 * beforehand still holds entries; each call then takes the first of them and opens no dialog.
 */
#include "platform/ui/FileDialog.h"

#include <QFileDialog>

namespace kvo::ui {
namespace {

QStringList& NextFileNames() {
    static QStringList names;
    return names;
}

} // namespace

QString ShowOpen(QWidget* parent, const QString& title, const QString& filter,
                 const QString& defaultExtension) {
    if (!NextFileNames().isEmpty())
        return NextFileNames().takeFirst();

    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A leading dot is dropped, so ".txt" and "txt" give the same suffix.
    QString suffix = defaultExtension;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // A cancel or an empty choice gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void SetNextFileNames(const QStringList& fileNames) {
    NextFileNames() = fileNames;
}

} // namespace kvo::ui
