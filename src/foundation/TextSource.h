#pragma once
/// The source of a Lustre file. While the file is open its text lives only in
/// the editor of the tab that shows it; the compiler reads it from there.
///
/// The editor holds lines ending in LF. The source remembers how the file
/// wrote them, so that a save gives back every byte the user did not change:
/// the line end the file had (LF, CR LF or CR; the first one found decides
/// for a file that mixes them) and a leading UTF-8 byte-order mark.

#include "foundation/Source.h"

/// What a text source needs of the editor control that holds its text. The
/// Lustre tab implements it and attaches itself with `TextSource::setFrame`.
class TextEditor {
public:
    virtual ~TextEditor() = default;
    virtual std::string getText() const = 0;
    virtual void setText(const std::string& text) = 0;
    /// Puts the cursor at a line and column as the compiler counts them
    /// (from 1, a column per character) and brings it into view.
    virtual void showPlace(int line, int column) = 0;
};

/// How the lines of a text file end.
enum class LineEnd { Lf, CrLf, Cr };

class TextSource : public Source {
public:
    explicit TextSource(const std::string& path) : Source(path) {}

    bool isNameFromFilename() const override { return false; }
    bool isCompilable() const override { return true; }
    /// The editor's text, read as Lustre.
    CompileForm getCompileForm() const override { return CompileForm::LustreText; }
    std::string getCompileText() const override { return getText(); }
    void clearSelection() override {}
    void selectLocation(const std::string&) override {}
    void blockRenamed(const std::string&, const std::string&) override {}
    void portRenamed(const std::string&, const std::string&, const std::string&) override {}

    /// The editor holding the text; not owned (the tab owns it and outlives
    /// its attachment).
    void setFrame(TextEditor* frame) { m_frame = frame; }
    TextEditor* getFrame() const { return m_frame; }
    /// Puts the text into the editor. Without one: internal error "No frame.".
    void setText(const std::string& text);
    /// The editor's current text. Without one: internal error "No frame.".
    std::string getText() const;
    /// Puts a file's text (UTF-8, as read) into the editor with LF line ends,
    /// and notes the file's line end and byte-order mark for `getFileText`.
    void setFileText(const std::string& fileText);
    /// The editor's text as the file is written: the line end and the
    /// byte-order mark the file had (a new file: LF, no mark).
    std::string getFileText() const;
    LineEnd getLineEnd() const { return m_lineEnd; }
    /// The editor's cursor to a compiler message's place; nothing without an editor.
    void showPlace(int line, int column) {
        if (m_frame != nullptr) {
            m_frame->showPlace(line, column);
        }
    }
    /// The editor calls this on every change of its text.
    void textChanged() { setModified(); }

private:
    TextEditor* m_frame = nullptr;
    LineEnd m_lineEnd = LineEnd::Lf;
    bool m_byteOrderMark = false;
};
