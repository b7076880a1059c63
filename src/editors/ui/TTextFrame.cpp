// The document tab of a Lustre text.

#include "editors/ui/TTextFrame.h"

#include "platform/qt/QtPasteGuard.h"
#include "platform/qt/QtText.h"

#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {

/// The edit control, whose own clipboard, drag and drop, typing and input
/// methods pass through the tab's stand-ins: a copy gives the characters of
/// the file, and every character that comes in is noted and keeps what it is.
class StandInTextEdit : public PasteGuarded<QPlainTextEdit> {
public:
    StandInTextEdit(QWidget* parent, TextStandIns& standIns)
        : PasteGuarded<QPlainTextEdit>(parent), m_standIns(standIns) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const std::string typed = toStdString(event->text());
        const std::string shown = m_standIns.toControl(typed);
        if (shown == typed) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        // A character the control cannot hold, or one that stands in for such a character.
        QTextCursor cursor = textCursor();
        cursor.insertText(toQString(shown));
        setTextCursor(cursor);
        event->accept();
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        const std::string committed = toStdString(event->commitString());
        const std::string shown = m_standIns.toControl(committed);
        if (shown == committed) {
            QPlainTextEdit::inputMethodEvent(event);
            return;
        }
        QInputMethodEvent changed(event->preeditString(), event->attributes());
        changed.setCommitString(toQString(shown), event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&changed);
        event->accept();
    }
    QMimeData* createMimeDataFromSelection() const override {
        QMimeData* data = QPlainTextEdit::createMimeDataFromSelection();
        if (data != nullptr && data->hasText()) {
            data->setText(toQString(m_standIns.fromControl(toStdString(data->text()))));
        }
        return data;
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (source == nullptr || !source->hasText()) {
            PasteGuarded<QPlainTextEdit>::insertFromMimeData(source);
            return;
        }
        QMimeData text;
        text.setText(toQString(m_standIns.toControl(toStdString(source->text()))));
        PasteGuarded<QPlainTextEdit>::insertFromMimeData(&text);
    }

private:
    TextStandIns& m_standIns;
};

} // namespace

TTextFrame::TTextFrame(QWidget* parent)
    : TTabFrame(parent), m_textEdit(new StandInTextEdit(this, m_standIns)) {
    setObjectName("TextFrame");
    resize(531, 352);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_textEdit);
    m_textEdit->setObjectName("TextEdit");
    // "Courier New" at 13 pixels is the system's monospace font here.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    m_textEdit->setFont(font);
    m_textEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(m_textEdit, &QPlainTextEdit::textChanged, this, &TTextFrame::TextEditChange);
}

TTextFrame::~TTextFrame() {
    // The source outlives the tab in the document table; it must not reach
    // the edit control once the tab is gone.
    if (TextSource* source = m_state.getSource(); source != nullptr && source->getFrame() == this) {
        source->setFrame(nullptr);
    }
}

void TTextFrame::setup(TextSource& source, Clipboard& clipboard) {
    m_state.setup(&source, &clipboard);
    source.setFrame(this);
}

void TTextFrame::TextEditChange() {
    m_state.textChanged();
}

// ---- TTabFrame ----

bool TTextFrame::isFocused() {
    return m_textEdit->hasFocus();
}

void TTextFrame::setFocus() {
    m_textEdit->setFocus();
}

bool TTextFrame::isCommandEnabled(int id) {
    return m_state.isCommandEnabled(id);
}

void TTextFrame::executeCommand(int id) {
    m_state.executeCommand(id);
}

// ---- TextEditor ----

std::string TTextFrame::getText() const {
    // The plain text would turn no-break spaces into spaces; the raw text
    // keeps every character and marks line breaks as paragraph separators.
    QString text = m_textEdit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return m_standIns.fromControl(toStdString(text));
}

void TTextFrame::setText(const std::string& text) {
    // Chosen whole before the control changes: a text that cannot be shown leaves the tab as it was.
    TextStandIns standIns = TextStandIns::chooseFor(text);
    const std::string shown = standIns.toControl(text);
    m_standIns = std::move(standIns);
    m_textEdit->setPlainText(toQString(shown));
}

void TTextFrame::showPlace(int line, int column) {
    // The control holds the lines the compiler counts, one block each; a
    // column is a character, which may take two UTF-16 units here.
    QTextDocument* document = m_textEdit->document();
    QTextBlock block = document->findBlockByNumber(std::max(line, 1) - 1);
    if (!block.isValid()) {
        block = document->lastBlock();
    }
    const QString text = block.text();
    int offset = 0;
    for (int c = 1; c < column && offset < text.size(); ++c) {
        offset += text[offset].isHighSurrogate() && offset + 1 < text.size() ? 2 : 1;
    }
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + offset);
    m_textEdit->setTextCursor(cursor);
    m_textEdit->ensureCursorVisible();
}

// ---- TextEditControl ----

bool TTextFrame::canUndo() const {
    return m_textEdit->document()->isUndoAvailable();
}

bool TTextFrame::hasSelection() const {
    return m_textEdit->textCursor().hasSelection();
}

std::string TTextFrame::selectedText() const {
    // The cursor marks line breaks inside a selection as paragraph separators.
    QString text = m_textEdit->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return m_standIns.fromControl(toStdString(text));
}

void TTextFrame::undo() {
    m_textEdit->undo();
}

void TTextFrame::replaceSelection(const std::string& text) {
    QTextCursor cursor = m_textEdit->textCursor();
    if (text.empty()) {
        cursor.removeSelectedText();
    } else {
        cursor.insertText(toQString(m_standIns.toControl(text)));
    }
    m_textEdit->setTextCursor(cursor);
}

void TTextFrame::selectAll() {
    m_textEdit->selectAll();
}

void TTextFrame::print(const std::string& title) {
    if (m_printer == nullptr) {
        m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer = m_ownPrinter.get();
    }
    m_printer->setDocName(toQString(title));
    m_textEdit->print(m_printer);
}
