#pragma once
// The nested project that the window's rename and Save As tests work on:
// Inner inside Mid (twice) inside Top, which also calls the Lustre node
// Twice, itself a caller of Inner; and where a click meets an element.

#include "schematic/Schematic.h"

#include <QPoint>

#include <gtest/gtest.h>

namespace nested {

inline const char* const innerSheet = R"(<quentafile version="1.0">
   <schematic name="Inner" width="320" height="200">
      <binstance name="a" block="IntInput" x="32" y="56"/>
      <binstance name="y" block="IntOutput" x="200" y="56"/>
      <connection name="a" port1="a.o" port2="y.i0"/>
   </schematic>
</quentafile>
)";

inline const char* const midSheet = R"(<quentafile version="1.0">
   <schematic name="Mid" width="480" height="200">
      <binstance name="u" block="IntInput" x="32" y="56"/>
      <binstance name="i1" block="Inner" x="112" y="48"/>
      <binstance name="i3" block="Inner" x="240" y="48"/>
      <binstance name="v" block="IntOutput" x="384" y="56"/>
      <connection name="u" port1="u.o" port2="i1.a"/>
      <connection name="g" port1="i1.y" port2="i3.a"/>
      <connection name="v" port1="i3.y" port2="v.i0"/>
   </schematic>
</quentafile>
)";

/// The top-level node: a schematic caller and a Lustre caller.
inline const char* const topSheet = R"(<quentafile version="1.0">
   <schematic name="Top" width="480" height="240">
      <binstance name="speed" block="IntInput" x="32" y="56"/>
      <binstance name="m1" block="Mid" x="144" y="48"/>
      <binstance name="t1" block="Twice" x="144" y="136"/>
      <binstance name="total" block="IntOutput" x="320" y="56"/>
      <binstance name="double" block="IntOutput" x="320" y="144"/>
      <connection name="speed" port1="speed.o" port2="m1.u"/>
      <connection name="speed" port1="speed.o" port2="t1.x"/>
      <connection name="total" port1="m1.v" port2="total.i0"/>
      <connection name="dbl" port1="t1.z" port2="double.i0"/>
   </schematic>
</quentafile>
)";

inline const char* const twiceLustre = "-- Twice the input, through the schematic block Inner.\n"
                                       "node Twice(x : int) returns (z : int);\n"
                                       "let\n"
                                       "  z = Inner(x) + Inner(x);\n"
                                       "tel\n";

/// A caller of Inner that the project does not list: it defines Extra.
inline const char* const extraSheet = R"(<quentafile version="1.0">
   <schematic name="Extra" width="480" height="200">
      <binstance name="e" block="IntInput" x="32" y="56"/>
      <binstance name="j" block="Inner" x="144" y="48"/>
      <binstance name="f" block="IntOutput" x="320" y="56"/>
      <connection name="e" port1="e.o" port2="j.a"/>
      <connection name="f" port1="j.y" port2="f.i0"/>
   </schematic>
</quentafile>
)";

/// A point of the sheet where a click meets `element` (null: the empty sheet).
inline QPoint pointOn(Schematic& schematic, const SchematicElement* element) {
    for (int32_t y = 8; y < schematic.getHeight(); y += 4) {
        for (int32_t x = 8; x < schematic.getWidth(); x += 4) {
            if (schematic.elementAt(x, y) == element) {
                return {x, y};
            }
        }
    }
    ADD_FAILURE() << "no point on the element";
    return {};
}

} // namespace nested
