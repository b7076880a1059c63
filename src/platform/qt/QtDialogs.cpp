// The boxes and dialogs of the Qt program.

#include "platform/qt/QtDialogs.h"

#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TTextInputDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include <optional>

namespace {

// Shows the program's message boxes, text prompts and file choosers as modal Qt dialogs and
// translates between its own terms and Qt's. Flags become an icon and a button set on the way in,
// and the pressed button becomes a DialogButton on the way out. Text and file requests are filled
// from the caller's values, and the result goes back through the same reference, with the returned
// bool telling whether the user accepted.
std::optional<DialogButton> buttonId(QDialogButtonBox::StandardButton button) {
    switch (button) {
    case QDialogButtonBox::Ok:
        return IDOK;
    case QDialogButtonBox::Cancel:
        return IDCANCEL;
    case QDialogButtonBox::Yes:
        return IDYES;
    case QDialogButtonBox::No:
        return IDNO;
    default:
        return std::nullopt;
    }
}

} // namespace

QtDialogs::QtDialogs(QWidget* mainWindow) : m_mainWindow(mainWindow) {}

QtDialogs::~QtDialogs() = default;

QWidget* QtDialogs::parentWidget() const {
    return m_mainWindow ? m_mainWindow : QApplication::activeWindow();
}

DialogButton QtDialogs::messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    // Flags that match no case below leave a lone OK button, which is then also the closing
    // answer.
    QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok;
    QDialogButtonBox::StandardButton closing = QDialogButtonBox::Ok; // what Esc or closing the box answers
    switch (flags & MB_BUTTONMASK) {
    case MB_OKCANCEL:
        buttons = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
        closing = QDialogButtonBox::Cancel;
        break;
    case MB_YESNOCANCEL:
        buttons = QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel;
        closing = QDialogButtonBox::Cancel;
        break;
    case MB_YESNO:
        buttons = QDialogButtonBox::Yes | QDialogButtonBox::No;
        closing = QDialogButtonBox::No;
        break;
    default:
        break;
    }

    QtMessageBox box(icon, toQString(caption), toQString(text), buttons, closing, parentWidget());
    box.exec();
    // An answer outside the four known buttons counts as the closing one. That is always OK,
    // Cancel or No, so the inner dereference has a value.
    return buttonId(box.answer()).value_or(*buttonId(closing));
}

TTextInputDialog& QtDialogs::textInputDialog() {
    // Built on first use and kept for later calls, so inputText sets title, prompt and text afresh
    // each time.
    if (!m_textInputDialog) {
        m_textInputDialog = std::make_unique<TTextInputDialog>();
    }
    return *m_textInputDialog;
}

bool QtDialogs::inputText(const std::string& caption, const std::string& prompt, std::string& text) {
    TTextInputDialog& dialog = textInputDialog();
    dialog.setWindowTitle(toQString(caption));
    dialog.setPrompt(prompt);
    dialog.setText(text);
    bool ok = dialog.exec() == QDialog::Accepted;
    // Written back even after a cancel, so callers must look at the result before using the text.
    text = dialog.text();
    return ok;
}

bool QtDialogs::fileDialog(FileDialogKind kind, FileDialogSetup& setup) {
    QFileDialog dialog(parentWidget(), toQString(setup.title), toQString(setup.initialFolder),
                       toQtFileFilter(setup.filter));
    // Keeps the pattern lists that toQtFileFilter puts in parentheses out of the displayed filter
    // names.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (kind == FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!setup.fileName.empty()) {
        dialog.selectFile(toQString(setup.fileName));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false; // the file name stays as prepared
    }
    QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) {
        return false;
    }
    setup.fileName = toStdString(files.first());
    return true;
}

// Descriptions and pattern lists alternate between the bars: "Text|*.txt;*.log|All|*.*" becomes
// "Text (*.txt *.log);;All (*)".
QString toQtFileFilter(const std::string& filter) {
    QStringList parts = toQString(filter).split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.isEmpty() && i + 1 >= parts.size()) {
            break; // an empty filter, or a trailing "|"
        }

        QStringList patterns;
        if (i + 1 < parts.size()) {
            for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                QString trimmed = pattern.trimmed();
                // Qt matches the dot literally, so "*.*" would miss names without an extension.
                if (trimmed == QLatin1String("*.*")) {
                    trimmed = QStringLiteral("*");
                }
                if (!trimmed.isEmpty()) {
                    patterns.append(trimmed);
                }
            }
        }
        // A description without patterns accepts every file: "Text" alone gives "Text (*)".
        if (patterns.isEmpty()) {
            patterns.append(QStringLiteral("*"));
        }
        QString joined = patterns.join(QLatin1Char(' '));
        // Without a description the patterns stand alone: "|*.txt" gives "*.txt".
        entries.append(
            description.isEmpty() ? joined : description + QStringLiteral(" (") + joined + QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}
