#pragma once
/// How the message pane reads its lines: a line that starts with a location
/// in angle brackets (or with three blanks and one, as find-usages lines do)
/// is a link from its start to the first ">", and a click there opens the
/// location between the brackets.
///
///     "<Counter:add1> [2009] Warning: ..."  link head "<Counter:add1>", locator "Counter:add1"
///     "   <Top:c1>"                          link head "   <Top:c1>", locator "Top:c1"
///     "Started"                              no link

#include <optional>
#include <string>

/// The first character is "<", or the fourth is (lines shorter than four
/// characters are judged by the first alone).
bool isLinkLine(const std::string& line);

/// A link line split after its first ">": the head in the link colour, the
/// rest in plain text. A link line without ">" has an empty head.
struct LinkLineParts {
    std::string head;
    std::string rest;
};
LinkLineParts splitLinkLine(const std::string& line);

/// The locator of the link under `column` (0-based) of `line`: the text
/// between the "<" and the first ">", when the line is a link line with a
/// ">" and the column is at or before it.
std::optional<std::string> linkAt(const std::string& line, int column);

/// A file path as a link writes it: "%", ">", control characters (a line
/// feed would split the message), bytes that are no UTF-8 (the pane shows
/// UTF-8 text) and a ":" or "," before a digit (it would read as a line or
/// column) become "%" and two hex digits, so that every file name the
/// system allows makes a link that opens that very file.
///
///     "/p/a>b:2.lus"  ->  "/p/a%3Eb%3A2.lus"
std::string encodeLinkPath(const std::string& path);

/// A file location as the compiler writes it, "path", "path:line",
/// "path,column" or "path:line,column", the path encoded by encodeLinkPath.
/// Line and column are 0 when absent.
struct FileLocation {
    std::string path;
    int line = 0;
    int column = 0;
};
/// Reads a locator as a file location: the trailing ":line" and ",column"
/// numbers are taken off and the path decoded. None when what is left does
/// not look like a file path (no "/" and no "." in it).
std::optional<FileLocation> parseFileLocation(const std::string& locator);
/// A locator that can only be a file's, never a node's "block:element.port":
/// an absolute path, or a "." before the first ":" (a block name has none).
bool namesOnlyAFile(const std::string& locator);
