#pragma once
// Small blocks and XML helpers shared by the schematic element tests.

#include "foundation/Xml.h"
#include "library/Block.h"
#include "support/TestSupport.h"

#include <memory>
#include <string>
#include <string_view>

namespace fixtures {

/// The root element of an XML text (no document header needed).
inline std::shared_ptr<Block> makeBlock(std::string_view xml) {
    return std::make_shared<Block>(*parseXmlElement(xml), BlockKind::Primitive);
}

/// A 32 × 32 block with two inputs on the left, one output on the right and
/// a shown constant "k".
constexpr const char* addBlock = R"(<block name="Add" folder="Primitive\Arithmetic\" width="32" height="32">
   <resize constrainprop="false" allow="true"/>
   <instancename show="true" position="up"/>
   <blockname show="false" position="down"/>
   <portnames show="false" inside="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="32"/>
   <port name="i0" type="int" x="0" y="8" kind="input" dir="left"/>
   <port name="i1" type="int" x="0" y="24" kind="input" dir="left"/>
   <port name="o" type="int" x="32" y="16" kind="output" dir="right"/>
   <constant name="k" value="1" show="true" x="16" y="16"/>
   <constant name="hidden" value="2" show="false" x="0" y="0"/>
</block>)";

/// The generic input: one output of type "any".
constexpr const char* inputBlock =
    R"(<block name="Input" folder="Primitive\Interface\" width="32" height="16">
   <resize constrainprop="false" allow="true"/>
   <instancename show="true" position="left"/>
   <portnames show="false" inside="false"/>
   <graphic class="rect" x1="0" y1="0" x2="32" y2="16"/>
   <port name="o" type="any" x="32" y="8" kind="output" dir="right"/>
</block>)";

constexpr const char* intInputBlock =
    R"(<block name="IntInput" folder="Primitive\Interface\" width="32" height="16">
   <resize constrainprop="false" allow="false"/>
   <port name="o" type="int" x="32" y="8" kind="output" dir="right"/>
</block>)";

/// No ports, no constants, not resizable.
constexpr const char* plainBlock = R"(<block name="Plain" folder="Primitive\" width="20" height="10">
   <resize constrainprop="false" allow="false"/>
</block>)";

} // namespace fixtures
