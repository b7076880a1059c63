#pragma once
/// A text box that a paste or drop of data with no format leaves as it is.
///
/// Qt 6.4's text controls (`QTextEdit`, `QPlainTextEdit`, `QTextBrowser`)
/// read the first format of the data they insert without looking whether
/// there is one. Under X11 a clipboard owner that does not answer in time
/// hands over data with no format at all, so a paste (keys, menu, middle
/// button) or a drop of it would end the program. Every such text box of the
/// program is a `PasteGuarded` one; text still pastes as Qt pastes it.
/// (`QLineEdit` takes only the clipboard's text and needs no guard.)

class QMimeData;

/// Whether `data` is missing or holds no format at all.
bool holdsNoFormat(const QMimeData* data);

template <class TextBox> class PasteGuarded : public TextBox {
public:
    using TextBox::TextBox;

protected:
    void insertFromMimeData(const QMimeData* source) override {
        if (!holdsNoFormat(source)) {
            TextBox::insertFromMimeData(source);
        }
    }
};
