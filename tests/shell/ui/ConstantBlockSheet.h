#pragma once

#include <string>

/// Whether the block's symbol has the constant, or the file was written
/// before the block had it.
enum class SymbolConstant { Shown, Absent };

/// A sheet file that defines `block`: y = x + the input `input`, which the
/// symbol shows as a constant of that name with value 1.
inline std::string constantBlockSheet(const std::string& block, const std::string& input,
                                      SymbolConstant constant = SymbolConstant::Shown) {
    std::string text = R"(<quentafile version="1.0">
   <block name="#" width="48" height="48">
      <graphic class="rect" x1="0" y1="0" x2="48" y2="48"/>
      <port name="x" type="int" x="0" y="16" kind="input" dir="left"/>
      <port name="@" type="int" x="0" y="32" kind="input" dir="left"/>
      <port name="y" type="int" x="48" y="16" kind="output" dir="right"/>
)" + std::string(constant == SymbolConstant::Shown ? R"(      <constant name="@" value="1" show="true" x="24" y="8"/>
)"
                                                         : "") +
                       R"(   </block>
   <schematic name="#" width="480" height="240">
      <binstance name="x" block="IntInput" x="32" y="56"/>
      <binstance name="@" block="IntInput" x="32" y="136"/>
      <binstance name="s" block="Add" x="144" y="56"/>
      <binstance name="y" block="IntOutput" x="320" y="64"/>
      <connection name="x" port1="x.o" port2="s.i0"/>
      <connection name="@" port1="@.o" port2="s.i1"/>
      <connection name="y" port1="s.o" port2="y.i0"/>
   </schematic>
</quentafile>
)";
    for (std::size_t at = text.find_first_of("#@"); at != std::string::npos; at = text.find_first_of("#@", at)) {
        const std::string& by = text[at] == '#' ? block : input;
        text.replace(at, 1, by);
        at += by.size();
    }
    return text;
}
