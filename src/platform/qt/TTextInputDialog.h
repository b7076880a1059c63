#pragma once
/// The one-line text input with a prompt of up to eight lines. The program
/// keeps one and reuses it (`QtDialogs` owns it); `setPrompt` rebuilds the
/// prompt labels and sizes the dialog for each use.
///
/// The geometry follows `layoutPrompt`: the dialog's client area is the
/// layout's form size less the window frame, so the edit and the buttons keep
/// their distance to the bottom edge and the edit stretches with the width.

#include "platform/Dialogs.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

class TTextInputDialog : public QDialog {
    Q_OBJECT

public:
    explicit TTextInputDialog(QWidget* parent = nullptr);
    ~TTextInputDialog() override;

    /// Replaces the prompt labels by the "|"-separated lines of `prompt` and
    /// sizes the dialog; returns the layout it applied.
    PromptLayout setPrompt(const std::string& prompt);

    void setText(const std::string& text);
    std::string text() const;

    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QLineEdit* textEdit() const { return m_textEdit; }
    const std::vector<QLabel*>& labels() const { return m_labels; }

protected:
    /// Gives the edit the focus.
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QLineEdit* m_textEdit;
    std::vector<QLabel*> m_labels; // owned by the dialog through Qt's parent chain
};
