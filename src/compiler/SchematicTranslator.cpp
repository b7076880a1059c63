// Translation of a schematic document into one dataflow node.

#include "compiler/SchematicTranslator.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/MessageIds.h"
#include "compiler/Node.h"
#include "foundation/Log.h"
#include "foundation/Xml.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

/// One end of a connection on the instance it names.
struct PortUse {
    std::string port;
    std::size_t connection; ///< index into the connection names
};

/// True when `port` is a formal that an equation of `operation` can be wired to.
bool isWirablePort(Operation operation, const std::string& port) {
    switch (operation) {
    case OP_NODE:
        return true; // the binding pass checks the called node's ports
    case OP_INPUT:
        return port == "o";
    case OP_OUTPUT:
        return port == "i0";
    default:
        if (port == "o") {
            return true;
        }
        return port.size() == 2 && port[0] == 'i' && port[1] >= '0' &&
               port[1] - '0' < primitiveInputCount(operation);
    }
}

} // namespace

std::vector<const XmlElement*> SchematicTranslator::instancesOf(const XmlElement& schematic) {
    const char* tag = schematic.getChildElement("binstance") != nullptr ? "binstance" : "cinstance";
    std::vector<const XmlElement*> instances;
    for (const std::unique_ptr<XmlNode>& child : schematic.children()) {
        if (child->isElement() && child->getName() == tag) {
            instances.push_back(child->asElement());
        }
    }
    return instances;
}

bool SchematicTranslator::isElementTag(const std::string& tag) {
    return tag == "binstance" || tag == "cinstance" || tag == "connection";
}

std::string SchematicTranslator::blockNameOf(const XmlElement& instance) {
    std::string block = instance.getValue("@block");
    if (block.empty()) {
        block = instance.getValue("@component");
    }
    return block;
}

bool SchematicTranslator::splitPortReference(const std::string& reference, std::string& instance,
                                             std::string& port) {
    const std::size_t dot = reference.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    instance = reference.substr(0, dot);
    port = reference.substr(dot + 1);
    return true;
}

std::string SchematicTranslator::portReference(const std::string& instance, const std::string& port) {
    return instance + "." + port;
}

std::string SchematicTranslator::ioBlockType(const XmlElement& instance) {
    const std::string block = blockNameOf(instance);
    if (block == "BoolInput" || block == "BoolOutput") {
        return "bool";
    }
    if (block == "IntInput" || block == "IntOutput") {
        return "int";
    }
    if (block == "RealInput" || block == "RealOutput") {
        return "real";
    }
    const XmlElement* port = instance.getChildElement("pinstance");
    return port != nullptr ? port->getValue("@type") : std::string("any");
}

std::unique_ptr<Node> SchematicTranslator::translate(const XmlElement& root, const std::string& path) {
    const XmlElement* schematic = root.getChildElement("schematic");
    if (schematic == nullptr) {
        throw ApplicationException(path + ": No schematic found.");
    }
    const std::string name = schematic->getValue("@name");
    if (name.empty()) {
        throw ApplicationException(path + ": Schematic has no name.");
    }

    auto node = std::make_unique<Node>(name);
    Node* owner = node.get();
    CompilerMessages& messages = m_messages;
    // A "/" in a name would let it clash with the call paths of a flattened node.
    auto checkSlash = [&](const std::string& what, const std::string& elementName, const Equation* equation,
                          const std::string& signal) {
        if (elementName.find('/') != std::string::npos) {
            messages.addError(MessageId::SlashInName,
                              "Illegal character \"/\" in " + what + " name " + elementName +
                                  " of schematic " + name + ".",
                              owner, equation, signal);
        }
    };

    const std::vector<const XmlElement*> instances = instancesOf(*schematic);
    std::vector<const XmlElement*> connections;
    for (const std::unique_ptr<XmlNode>& child : schematic->children()) {
        if (child->isElement() && child->getName() == "connection") {
            connections.push_back(child->asElement());
        }
    }

    // Connections become the first signals; their ends are indexed by instance.
    std::vector<std::string> connectionNames;
    connectionNames.reserve(connections.size());
    std::unordered_map<std::string, std::vector<PortUse>> uses;
    uses.reserve(instances.size());
    for (const XmlElement* connection : connections) {
        std::string cname = connection->getValue("@name");
        const std::size_t index = connectionNames.size();
        connectionNames.push_back(cname);
        if (cname.empty()) {
            messages.addError(MessageId::MissingName, "Connection without name in schematic " + name + ".",
                              owner, nullptr, std::string());
            continue;
        }
        checkSlash("connection", cname, nullptr, cname);
        node->addLocal(cname);
        if (instances.empty()) {
            continue;
        }
        std::string instance1, port1, instance2, port2;
        if (!splitPortReference(connection->getValue("@port1"), instance1, port1) ||
            !splitPortReference(connection->getValue("@port2"), instance2, port2)) {
            messages.addError(MessageId::PortSyntaxError,
                              "Syntax error in port attribute of connection " + cname + ".");
            continue;
        }
        uses[instance1].push_back({port1, index});
        uses[instance2].push_back({port2, index});
    }

    // The connection a port is wired to, and the first one that clashes with it.
    const std::vector<PortUse> none;
    auto bindingsOf = [&](const std::string& instName) -> const std::vector<PortUse>& {
        const auto found = uses.find(instName);
        return found != uses.end() ? found->second : none;
    };

    std::unordered_set<std::string> seen;
    seen.reserve(instances.size());
    for (const XmlElement* instance : instances) {
        const std::string instName = instance->getValue("@name");
        const std::string block = blockNameOf(*instance);
        if (instName.empty()) {
            messages.addError(MessageId::MissingName, "Instance without name in schematic " + name + ".",
                              owner, nullptr, std::string());
            continue;
        }
        // Interface blocks are built too, for the messages' location, and dropped below.
        auto equation = std::make_unique<Equation>(owner, block, instName);
        const Operation operation = equation->getOperation();
        if (!seen.insert(instName).second) {
            // Two instances of one name would share their equation name, and
            // two calls of one name their signals once the node is flattened.
            messages.addError(MessageId::DuplicateInstance,
                              "Duplicate instance name " + instName + " in schematic " + name + ".", owner,
                              equation.get(), std::string());
            continue;
        }
        checkSlash("instance", instName, equation.get(), std::string());
        if (block.empty()) {
            messages.addError(MessageId::MissingName, "Instance " + instName + " has no block.", owner,
                              equation.get(), std::string());
            continue;
        }
        const bool interfaceBlock = operation == OP_INPUT || operation == OP_OUTPUT;

        // The actual of each formal, checked before it reaches the equation,
        // whose builder treats a clash as a programming fault.
        std::unordered_map<std::string, std::string> wired;
        std::string interfaceActual;
        for (const PortUse& use : bindingsOf(instName)) {
            const std::string& cname = connectionNames[use.connection];
            if (!isWirablePort(operation, use.port)) {
                messages.addError(MessageId::UnknownBlockPort,
                                  "Block " + block + " has no port " + use.port + " for connection " + cname +
                                      " of instance " + instName + ".",
                                  owner, equation.get(), cname);
                continue;
            }
            auto [slot, added] = wired.emplace(use.port, cname);
            if (!added) {
                if (slot->second != cname) {
                    messages.addError(MessageId::PortConnectedTwice,
                                      "Port " + use.port + " of instance " + instName +
                                          " is connected to both " + slot->second + " and " + cname + ".",
                                      owner, equation.get(), cname);
                }
                continue;
            }
            if (interfaceBlock) {
                interfaceActual = cname;
            } else {
                equation->addBinding(use.port, cname, BindingKind::Unresolved);
            }
        }

        if (interfaceBlock) {
            const bool input = operation == OP_INPUT;
            Variable* signal = input ? owner->addInput(instName) : owner->addOutput(instName);
            const std::string type = ioBlockType(*instance);
            if (!type.empty()) {
                signal->setDeclaredType(type);
                signal->setType(type);
            }
            if (!interfaceActual.empty() && interfaceActual != instName) {
                auto identity = std::make_unique<Equation>(owner, OP_IDENTITY,
                                                           input ? "InputIdentity" : "OutputIdentity");
                identity->addBinding("i0", input ? instName : interfaceActual, BindingKind::Unresolved);
                identity->addBinding("o", input ? interfaceActual : instName, BindingKind::Unresolved);
                owner->addEquation(std::move(identity));
            }
            continue;
        }

        // A constant gives the input of its name a value; a connection at
        // that port gives it another. The wire stays, and the clash is said
        // once: the value taken for the wire's name would be reported as an
        // unknown signal, and the input it replaced as unbound.
        std::vector<std::pair<std::string, std::string>> blockConstants;
        if (m_defaults != nullptr) {
            blockConstants = (*m_defaults)(block);
        }
        auto blockHas = [&](const std::string& constant) {
            return m_defaults == nullptr ||
                   std::any_of(blockConstants.begin(), blockConstants.end(),
                               [&constant](const auto& own) { return own.first == constant; });
        };
        auto reportWired = [&](const std::string& constant, const std::string& value,
                               const std::string& cname) {
            // A value kept for a constant the block lacks is not shown on
            // the sheet: the message says where it comes from.
            std::string text = "Port " + constant + " of instance " + instName + " is connected to " + cname +
                               " and also given the value " + value + " of constant " + constant +
                               (blockHas(constant) ? "." : ", which block " + block + " lacks.");
            messages.addError(MessageId::ConstantOnConnectedPort, text, owner, equation.get(), cname);
            // The node is whole with the wire: a simulation of it, or its
            // code, would leave out the value the user gave.
            owner->keepSheetFault(MessageId::ConstantOnConnectedPort, std::move(text), instName, cname);
        };
        std::unordered_set<std::string> given;
        for (const std::unique_ptr<XmlNode>& child : instance->children()) {
            if (child->isElement() && child->getName() == "constant") {
                const std::string constant = child->getValue("@name");
                given.insert(constant);
                if (const auto wire = wired.find(constant); wire != wired.end()) {
                    reportWired(constant, child->getValue("@value"), wire->second);
                    continue;
                }
                equation->setConstant(constant, child->getValue("@value"));
            }
        }
        for (const auto& [formal, value] : blockConstants) {
            if (const auto wire = wired.find(formal); wire != wired.end()) {
                if (given.insert(formal).second) {
                    reportWired(formal, value, wire->second);
                }
            } else if (equation->findFormal(formal) == equation->getBindingCount()) {
                equation->setConstant(formal, value);
            }
        }
        owner->addEquation(std::move(equation));
    }
    return node;
}
