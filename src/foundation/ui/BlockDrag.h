#pragma once
/// The drag of a library block from the main window's blocks tree onto a
/// schematic: the data carries the block's name (UTF-8) under this type.

constexpr const char* blockMimeType = "application/x-quenta-block";
