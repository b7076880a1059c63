#pragma once
/// The program's message box: an icon, the text and a row of buttons, laid
/// out as the platform's message box lays them out, but never larger than
/// the screen it opens on. A question may list every file a rename changes,
/// hundreds of lines: such a text scrolls in its place, and the buttons stay
/// in view. A line too long to wrap (a long path) scrolls sideways.
///
/// The text is shown as plain text, exactly as given. Escape, or closing the
/// box by its frame, answers with the escape button.
///
///     60 lines on a 1366 × 768 screen      the box as high as its text
///     700 lines                            the box as high as the screen
///                                          allows, the text scrolling

#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>

class QLabel;
class QPushButton;
class QScrollArea;

class QtMessageBox : public QDialog {
    Q_OBJECT

public:
    /// `buttons` become the box's buttons, the first accepting one its
    /// default; `escape` (one of them) is what Escape answers.
    QtMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                 QDialogButtonBox::StandardButtons buttons, QDialogButtonBox::StandardButton escape,
                 QWidget* parent = nullptr);
    ~QtMessageBox() override;

    QString text() const;
    /// The box's button of that kind, null when it has none.
    QPushButton* button(QDialogButtonBox::StandardButton which) const;
    /// The button that closed the box; the escape button until one did.
    QDialogButtonBox::StandardButton answer() const { return m_answer; }
    QScrollArea* textArea() const;

    /// Sizes the box to show as much of its text as a screen whose free
    /// area (without its panels) is `available` holds with the window's
    /// frame around it: the whole text when it fits, else the text
    /// scrolling in the room there is. The box opens sized for its screen.
    void fitInto(const QSize& available);

    /// What the window's frame and title bar take around the box, at most.
    static constexpr int frameWidth = 16;
    static constexpr int frameHeight = 48;
    /// The width the text wraps at unless a word needs more.
    static constexpr int wrapWidth = 480;

private:
    class TextArea;

    QLabel* m_icon;
    QLabel* m_label;
    TextArea* m_area;
    QDialogButtonBox* m_buttons;
    QDialogButtonBox::StandardButton m_answer;
};
