#pragma once
/// The text form of a metafile picture inside a document: its bytes as
/// upper-case hexadecimal pairs, a line break after every 40th byte and one
/// more at the end (so a picture of 40 bytes ends with an empty line):
///
///     0100000084000000...   (80 digits)
///     0E000000              (the rest)
///
/// Reading takes any text: only hexadecimal digits of either case count,
/// everything else (blanks, line breaks, indentation) is skipped.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class MetafilePicture;

/// Writes the picture's file bytes in the payload form.
void writeMetafileHex(const MetafilePicture& picture, std::ostream& out);
/// "00", "0A", "FF".
std::string byteToHex(uint8_t byte);
/// A new picture from payload text. Raises ApplicationException "Illegal
/// metafile data (odd number of hex digits)." or "Illegal metafile data.".
std::unique_ptr<MetafilePicture> readMetafileHex(const std::string& text);
/// Writes the payload of the metafile file at `path`; the loader's error when
/// the file cannot be read or is no picture.
void convertMetafileFile(const std::string& path, std::ostream& out);
