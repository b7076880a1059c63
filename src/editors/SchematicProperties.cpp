// The schematic editor's properties window without widgets: what it shows
// for the selected element, the sheet size in each unit, and what Apply
// writes back.

#include "editors/SchematicProperties.h"

#include "codegen/CGeneratorSettings.h"
#include "compiler/Types.h"
#include "editors/PropertiesHost.h"
#include "foundation/ApplicationException.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "library/Block.h"
#include "platform/Dialogs.h"
#include "platform/ScreenDpi.h"
#include "schematic/Schematic.h"
#include "schematic/SchematicCommit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <tuple>

namespace {

constexpr double centimetresPerInch = 0.39370078740157479763; // inches per centimetre

/// A real in whole pixels: NaN is 0, and what the 32-bit range cannot hold
/// saturates, so that no text typed into a box converts out of range.
int saturate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    return int(std::clamp(std::trunc(value), low, high));
}

/// Hundredths shown as a number: round(hundredths) × 0.01.
std::string hundredthsText(double hundredths) {
    return toString(std::round(hundredths) * 0.01);
}

} // namespace

const std::vector<std::string>& SchematicProperties::typeItems() {
    static const std::vector<std::string> items = {"bool", "int", "real", "numeric", "any"};
    return items;
}

// ---- Units ----

std::string SchematicProperties::sizeText(int pixels, SizeUnit unit, int ppi) {
    return convertSize(toString(pixels), SizeUnit::Pixels, unit, ppi);
}

std::string SchematicProperties::convertSize(const std::string& text, SizeUnit from, SizeUnit to, int ppi) {
    if (from == to) {
        return text;
    }
    const double v = parseReal(text);
    switch (to) {
    case SizeUnit::Pixels:
        return toString(sizeInPixels(text, from, ppi));
    case SizeUnit::Inches:
        return hundredthsText(from == SizeUnit::Pixels ? v * 100 / ppi : v * 100 * centimetresPerInch);
    case SizeUnit::Centimetres:
        return hundredthsText(from == SizeUnit::Pixels ? v * 254 / ppi : v * 254);
    }
    return text;
}

int SchematicProperties::sizeInPixels(const std::string& text, SizeUnit unit, int ppi) {
    const double v = parseReal(text);
    switch (unit) {
    case SizeUnit::Pixels:
        return saturate(v);
    case SizeUnit::Inches:
        return saturate(std::round(ppi * v));
    case SizeUnit::Centimetres:
        return saturate(std::round(ppi * v * centimetresPerInch));
    }
    return 0;
}

// ---- Showing ----

void SchematicProperties::setup(PropertiesHost* controller, Schematic* source, PropertiesFrame* frame,
                                SchematicElement* element) {
    if (controller == m_controller && source == m_source && frame == m_frame && element == m_element) {
        refresh();
        return;
    }
    m_controller = controller;
    m_source = source;
    m_frame = frame;
    m_element = element;
    fill();
}

void SchematicProperties::refresh() {
    if (m_applying || m_source == nullptr) {
        return;
    }
    const PropertiesValues read = m_read;
    const PropertiesValues edited = m_values;
    forgetGoneElement();
    fill();
    if (m_values.page == read.page) {
        keepEdits(read, edited);
    }
}

void SchematicProperties::revert() {
    if (m_source != nullptr) {
        m_frameChanged = false;
        reread();
    }
}

void SchematicProperties::forgetGoneElement() {
    // Found by address among the elements made since it was shown: after
    // undo or reload the same address may hold another element.
    if (m_element != nullptr && (m_source->getElementGeneration() != m_generation ||
                                 (shownInstance() == nullptr && shownConnection() == nullptr))) {
        m_element = nullptr;
    }
}

void SchematicProperties::keepEdits(const PropertiesValues& read, const PropertiesValues& edited) {
    const auto keep = [&](auto member) {
        if (edited.*member != read.*member) {
            m_values.*member = edited.*member;
        }
    };
    keep(&PropertiesValues::name);
    keep(&PropertiesValues::overrideDisplay);
    keep(&PropertiesValues::showName);
    keep(&PropertiesValues::nameAbove);
    keep(&PropertiesValues::nameBelow);
    keep(&PropertiesValues::showBlockName);
    keep(&PropertiesValues::blockNameAbove);
    keep(&PropertiesValues::blockNameBelow);
    keep(&PropertiesValues::showPortNames);
    keep(&PropertiesValues::portNamesInside);
    keep(&PropertiesValues::portNamesOutside);
    keep(&PropertiesValues::typeIndex);
    keep(&PropertiesValues::dimensions);
    keep(&PropertiesValues::vectorSize);
    keep(&PropertiesValues::matrixRows);
    keep(&PropertiesValues::matrixColumns);
    keep(&PropertiesValues::width);
    keep(&PropertiesValues::height);
    keep(&PropertiesValues::gridSize);
    keep(&PropertiesValues::alignPorts);
    keep(&PropertiesValues::autoValue);
    if (m_frameChanged) {
        m_values.frameText = edited.frameText;
    }
    // A constant's value, while the block still has that constant in that row.
    auto& constants = m_values.constants;
    if (edited.constants.size() == read.constants.size() && constants.size() == read.constants.size()) {
        for (std::size_t row = 0; row < constants.size(); ++row) {
            if (edited.constants[row].second != read.constants[row].second &&
                constants[row].first == read.constants[row].first) {
                constants[row].second = edited.constants[row].second;
            }
        }
    }
    // A new order, while the same ports remain to be ordered.
    const auto keepOrder = [](std::vector<std::string>& now, const std::vector<std::string>& before,
                              const std::vector<std::string>& ordered) {
        if (ordered == before) {
            return;
        }
        std::vector<std::string> sortedNow = now;
        std::vector<std::string> sortedOrdered = ordered;
        std::sort(sortedNow.begin(), sortedNow.end());
        std::sort(sortedOrdered.begin(), sortedOrdered.end());
        if (sortedNow == sortedOrdered) {
            now = ordered;
        }
    };
    keepOrder(m_values.inputs, read.inputs, edited.inputs);
    keepOrder(m_values.outputs, read.outputs, edited.outputs);
    m_modified = m_values != m_read;
}

void SchematicProperties::frameClosed(PropertiesFrame* frame) {
    if (frame != nullptr && frame == m_frame) {
        clearShown();
    }
}

void SchematicProperties::schematicReloaded(Schematic* source) {
    if (source != nullptr && source == m_source) {
        m_element = nullptr;
        refresh();
    }
}

void SchematicProperties::clearShown() {
    m_controller = nullptr;
    m_source = nullptr;
    m_frame = nullptr;
    m_element = nullptr;
    const SizeUnit widthUnit = m_values.widthUnit;
    const SizeUnit heightUnit = m_values.heightUnit;
    m_values = PropertiesValues();
    m_values.widthUnit = widthUnit;
    m_values.heightUnit = heightUnit;
    m_read = m_values;
    m_modified = false;
    m_frameChanged = false;
}

void SchematicProperties::fill() {
    // Only the shown page's values come from the document; the rest are
    // the defaults, so that what is read compares whole. The unit boxes stay.
    const SizeUnit widthUnit = m_values.widthUnit;
    const SizeUnit heightUnit = m_values.heightUnit;
    m_values = PropertiesValues();
    m_values.widthUnit = widthUnit;
    m_values.heightUnit = heightUnit;
    if (auto* instance = dynamic_cast<BlockInstance*>(m_element)) {
        if (instance->isInput() || instance->isOutput()) {
            fillPort(*instance);
        } else {
            fillInstance(*instance);
        }
    } else if (auto* connection = dynamic_cast<Connection*>(m_element)) {
        m_values.caption = "Connection Properties";
        m_values.page = PropertiesPage::Connection;
        m_values.name = connection->getName();
    } else if (m_source != nullptr) {
        fillSchematic();
    } else {
        m_values.caption = "Properties";
        m_values.page = PropertiesPage::None;
    }
    m_read = m_values;
    m_generation = m_source != nullptr ? m_source->getElementGeneration() : 0;
    m_modified = false;
}

void SchematicProperties::fillPort(const BlockInstance& instance) {
    m_values.caption = "Port Properties";
    m_values.page = PropertiesPage::Port;
    m_values.name = instance.getName();
    const bool generic = instance.isGenericInput() || instance.isGenericOutput();
    if (generic && m_source != nullptr && m_source->isInstanceConnected(&instance)) {
        m_values.typeText = "Type can not be changed on connected ports - remove connection first.";
        m_values.typeControlsShown = false;
        return;
    }
    if (!generic) {
        m_values.typeText = "Type can not be changed on " + instance.getBlock().getName() + " ports.";
        m_values.typeControlsShown = false;
        return;
    }
    m_values.typeText = "Base Type";
    m_values.typeControlsShown = true;
    std::string base;
    std::vector<std::string> dimensions;
    splitType(instance.getPortType(), base, dimensions);
    const auto& items = typeItems();
    const auto found = std::find(items.begin(), items.end(), base);
    if (found == items.end()) {
        showError(internalError("TPropertiesForm::setup()", "Illegal type " + base + "."));
    } else {
        m_values.typeIndex = int(found - items.begin());
    }
    if (dimensions.empty()) {
        m_values.dimensions = TypeDimensions::Single;
    } else if (dimensions.size() == 1) {
        m_values.dimensions = TypeDimensions::Vector;
        m_values.vectorSize = dimensions[0];
    } else if (dimensions.size() == 2) {
        m_values.dimensions = TypeDimensions::Matrix;
        m_values.matrixRows = dimensions[0];
        m_values.matrixColumns = dimensions[1];
    }
}

void SchematicProperties::fillInstance(const BlockInstance& instance) {
    m_values.caption = "Block Instance Properties";
    m_values.page = PropertiesPage::Instance;
    m_values.name = instance.getName();
    m_values.overrideDisplay = !instance.usesBlockDisplay();
    m_values.showName = instance.getShowName();
    m_values.nameAbove = instance.getNamePosition() == Position::Up;
    m_values.nameBelow = instance.getNamePosition() == Position::Down;
    m_values.showBlockName = instance.getShowBlockName();
    m_values.blockNameAbove = instance.getBlockNamePosition() == Position::Up;
    m_values.blockNameBelow = instance.getBlockNamePosition() == Position::Down;
    m_values.showPortNames = instance.getShowPortNames();
    m_values.portNamesInside = instance.getPortNamesInside();
    m_values.portNamesOutside = !instance.getPortNamesInside();
    m_values.constants.clear();
    for (auto constant = instance.constantsBegin(); constant != instance.constantsEnd(); ++constant) {
        m_values.constants.emplace_back((*constant)->getName(), (*constant)->getValue());
    }
    m_values.constantsEnabled = !m_values.constants.empty();
    if (m_values.constants.empty()) {
        m_values.constants.emplace_back();
    }
}

void SchematicProperties::fillSchematic() {
    m_values.caption = "Schematic Properties";
    m_values.page = PropertiesPage::Schematic;
    m_values.name = m_source->getName();
    const int ppi = ScreenDpi::get();
    m_values.width = sizeText(m_source->getWidth(), m_values.widthUnit, ppi);
    m_values.height = sizeText(m_source->getHeight(), m_values.heightUnit, ppi);
    m_values.gridSize = toString(m_source->getGridSize());
    m_values.frameText = m_source->getFrameSource().empty() ? noFrameText : m_source->getFrameSource();
    m_values.alignPorts = m_source->getAlignPorts();
    m_values.autoValue = m_source->getAutoValue();
    m_values.inputs.clear();
    m_values.outputs.clear();
    std::vector<BlockInstance*> io;
    m_source->getIoInstances(io);
    for (const BlockInstance* instance : io) {
        (instance->isOutput() ? m_values.outputs : m_values.inputs).push_back(instance->getName());
    }
}

// ---- Control changes ----

void SchematicProperties::setName(const std::string& text) {
    m_values.name = text;
    change();
}

void SchematicProperties::setOverrideDisplay(bool checked) {
    m_values.overrideDisplay = checked;
    change();
}

void SchematicProperties::setShowName(bool checked) {
    m_values.showName = checked;
    change();
}

void SchematicProperties::setNameAbove(bool above) {
    m_values.nameAbove = above;
    m_values.nameBelow = !above;
    change();
}

void SchematicProperties::setShowBlockName(bool checked) {
    m_values.showBlockName = checked;
    change();
}

void SchematicProperties::setBlockNameAbove(bool above) {
    m_values.blockNameAbove = above;
    m_values.blockNameBelow = !above;
    change();
}

void SchematicProperties::setShowPortNames(bool checked) {
    m_values.showPortNames = checked;
    change();
}

void SchematicProperties::setPortNamesInside(bool inside) {
    m_values.portNamesInside = inside;
    m_values.portNamesOutside = !inside;
    change();
}

void SchematicProperties::setConstantValue(std::size_t row, const std::string& value) {
    if (row < m_values.constants.size()) {
        m_values.constants[row].second = value;
        change();
    }
}

void SchematicProperties::setTypeIndex(int index) {
    m_values.typeIndex = index;
    change();
}

void SchematicProperties::setDimensions(TypeDimensions dimensions) {
    m_values.dimensions = dimensions;
    change();
}

void SchematicProperties::setVectorSize(const std::string& text) {
    m_values.vectorSize = text;
    change();
}

void SchematicProperties::setMatrixRows(const std::string& text) {
    m_values.matrixRows = text;
    change();
}

void SchematicProperties::setMatrixColumns(const std::string& text) {
    m_values.matrixColumns = text;
    change();
}

void SchematicProperties::setWidth(const std::string& text) {
    m_values.width = text;
    change();
}

void SchematicProperties::setHeight(const std::string& text) {
    m_values.height = text;
    change();
}

void SchematicProperties::setGridSize(const std::string& text) {
    m_values.gridSize = text;
    change();
}

void SchematicProperties::setAlignPorts(bool checked) {
    m_values.alignPorts = checked;
    change();
}

void SchematicProperties::setAutoValue(bool checked) {
    m_values.autoValue = checked;
    change();
}

void SchematicProperties::setWidthUnit(SizeUnit unit) {
    // What was read converts alike, so that a width the user left alone
    // still counts as unchanged.
    for (PropertiesValues* values : {&m_values, &m_read}) {
        values->width = convertSize(values->width, values->widthUnit, unit, ScreenDpi::get());
        values->widthUnit = unit;
    }
}

void SchematicProperties::setHeightUnit(SizeUnit unit) {
    for (PropertiesValues* values : {&m_values, &m_read}) {
        values->height = convertSize(values->height, values->heightUnit, unit, ScreenDpi::get());
        values->heightUnit = unit;
    }
}

bool SchematicProperties::browseFrame() {
    const std::string& shown = m_values.frameText;
    std::string file = shown == noFrameText    ? m_projectDirectory + "Frame.tvf"
                       : isAbsolutePath(shown) ? shown
                                               : m_projectDirectory + shown;
    if (!openFileDialog("Select Frame File", "Frame files (*.tvf)|*.tvf|All files (*.*)|*.*", file)) {
        return false;
    }
    m_values.frameText = relativeToProjectFolder(file, m_projectDirectory);
    m_frameChanged = true;
    return true;
}

int SchematicProperties::moveItem(std::vector<std::string>& list, int index, int step) {
    const int target = index + step;
    if (index < 0 || index >= int(list.size()) || target < 0 || target >= int(list.size())) {
        return index;
    }
    std::swap(list[std::size_t(index)], list[std::size_t(target)]);
    change();
    return target;
}

// ---- Writing back ----

namespace {

/// The sheet as its file would hold it.
std::string sheetText(const Schematic& sheet) {
    std::ostringstream out;
    sheet.writeDocument(out, "   ");
    return out.str();
}

/// What one OK changes on the sheet, as one undo step named for what
/// changed: "Set Constant", or "Rename, Set Constant" for several things.
/// Nothing is recorded when the sheet's text did not change.
class SheetEdit {
public:
    explicit SheetEdit(Schematic& document) : m_commit(document, std::string()) {}

    void note(bool changed, const std::string& what) {
        if (changed && std::find(m_names.begin(), m_names.end(), what) == m_names.end()) {
            m_names.push_back(what);
        }
    }
    void push() {
        std::string description;
        for (const std::string& name : m_names) {
            description += (description.empty() ? "" : ", ") + name;
        }
        // A change that no control named (the automation settling again).
        m_commit.pushIfChanged(description.empty() ? "Properties" : description);
    }

private:
    SchematicCommit m_commit;
    std::vector<std::string> m_names;
};

/// The label display of an instance, as the Display page sets it.
auto displayOf(const BlockInstance& instance) {
    return std::make_tuple(instance.usesBlockDisplay(), instance.getShowName(), instance.getNamePosition(),
                           instance.getShowBlockName(), instance.getBlockNamePosition(),
                           instance.getShowPortNames(), instance.getPortNamesInside());
}

/// The instances in the order the sheet lists them.
std::vector<const BlockInstance*> instanceOrderOf(const Schematic& document) {
    std::vector<const BlockInstance*> order;
    for (const auto& instance : document.getInstances()) {
        order.push_back(instance.get());
    }
    return order;
}

std::vector<std::string> constantValuesOf(const BlockInstance& instance) {
    std::vector<std::string> values;
    for (auto constant = instance.constantsBegin(); constant != instance.constantsEnd(); ++constant) {
        values.push_back((*constant)->getValue());
    }
    return values;
}

/// The owned element that `element` points at, found by address alone: a
/// pointer the schematic has since freed is never dereferenced.
template <typename List>
auto findOwned(const List& list, const SchematicElement* element) -> decltype(list.front().get()) {
    for (const auto& own : list) {
        if (static_cast<const SchematicElement*>(own.get()) == element) {
            return own.get();
        }
    }
    return nullptr;
}

} // namespace

BlockInstance* SchematicProperties::shownInstance() const {
    return m_source != nullptr && m_element != nullptr ? findOwned(m_source->getInstances(), m_element)
                                                       : nullptr;
}

Connection* SchematicProperties::shownConnection() const {
    return m_source != nullptr && m_element != nullptr ? findOwned(m_source->getConnections(), m_element)
                                                       : nullptr;
}

RenameReach SchematicProperties::askController(const std::function<RenameReach()>& call) {
    if (m_controller == nullptr) {
        return RenameReach::Project;
    }
    if (showWindow) {
        showWindow(false);
    }
    RenameReach answer = RenameReach::Refused;
    try {
        answer = call();
    } catch (...) {
        if (showWindow) {
            showWindow(true);
        }
        throw;
    }
    if (showWindow) {
        showWindow(true);
    }
    return answer;
}

bool SchematicProperties::apply() {
    // A rename across the project refreshes every tab while this runs: the
    // values the user changed must not be read over half-way.
    m_applying = true;
    struct Applying {
        bool& flag;
        ~Applying() { flag = false; }
    } applying{m_applying};
    // The frame and a rename across the project cannot be undone (the
    // history ends with them); what else one OK changes is one undo step.
    if (m_frameChanged && m_source != nullptr) {
        if (!m_source->getFrameSource().empty() &&
            !confirmOkCancel("Replace Frame", "Replace frame of schematic " + m_source->getName() +
                                                  "? Values of editable fields in the frame will be lost.")) {
            return false;
        }
        applyFrame();
    }
    if (!m_modified) {
        m_applying = false;
        reread();
        return true;
    }
    m_savedByRename.reset();
    switch (m_values.page) {
    case PropertiesPage::Port:
        if (BlockInstance* instance = shownInstance(); instance != nullptr && !applyPort(*instance)) {
            return false;
        }
        break;
    case PropertiesPage::Instance:
        if (BlockInstance* instance = shownInstance()) {
            applyInstance(*instance);
        }
        break;
    case PropertiesPage::Connection:
        if (Connection* connection = shownConnection();
            connection != nullptr && m_values.name != m_read.name) {
            SheetEdit edit(*m_source);
            const std::string oldName = connection->getName();
            m_source->rename(connection, m_values.name);
            m_values.name = connection->getName();
            edit.note(m_values.name != oldName, "Rename");
            edit.push();
        }
        break;
    case PropertiesPage::Schematic:
        if (!applySchematic()) {
            return false;
        }
        break;
    case PropertiesPage::None:
        break;
    }
    if (m_frame != nullptr) {
        m_frame->refresh();
    }
    if (m_source != nullptr) {
        // A sheet whose only change a rename already wrote to its file stands as saved.
        if (m_savedByRename && sheetText(*m_source) == *m_savedByRename) {
            m_source->markSaved();
        } else {
            m_source->setModified();
        }
    }
    m_applying = false;
    reread();
    return true;
}

void SchematicProperties::noteSavedByRename() {
    if (!m_source->isModified()) {
        m_savedByRename = sheetText(*m_source);
    }
}

void SchematicProperties::reread() {
    if (m_source != nullptr) {
        forgetGoneElement();
    }
    fill();
}

void SchematicProperties::applyFrame() {
    const std::string& shown = m_values.frameText;
    const std::string path = isAbsolutePath(shown) ? shown : m_projectDirectory + shown;
    const std::unique_ptr<XmlElement> document = loadXmlDocument(path);
    const XmlElement* frame = document->getChildElement("frame");
    if (frame == nullptr) {
        throw ApplicationException(path + " contains no frame.");
    }
    m_source->setFrame(shown, *frame);
    m_frameChanged = false;
    // The frame's texts were made anew; a selected one is gone.
    if (m_values.page == PropertiesPage::Schematic) {
        m_element = nullptr;
    }
    if (m_frame != nullptr) {
        m_frame->refresh();
    }
}

bool SchematicProperties::typeEdited() const {
    return m_values.typeIndex != m_read.typeIndex || m_values.dimensions != m_read.dimensions ||
           m_values.vectorSize != m_read.vectorSize || m_values.matrixRows != m_read.matrixRows ||
           m_values.matrixColumns != m_read.matrixColumns;
}

bool SchematicProperties::applyPort(BlockInstance& shown) {
    BlockInstance* instance = &shown;
    const std::string oldName = instance->getName();
    std::string newName = oldName;
    RenameReach reach = RenameReach::Refused;
    if (m_values.name != m_read.name && m_values.name != oldName) {
        // The controller is asked before the instance changes, so that a
        // refused rename leaves the block's port and the instance alike.
        newName = m_source->nameForRename(*instance, m_values.name);
        if (newName != oldName) {
            const std::string blockName = m_source->getName();
            const uint64_t generation = m_source->getElementGeneration();
            reach = askController([&] {
                return m_controller->renamePort(m_source->getFilename(), blockName, oldName, newName);
            });
            if (reach == RenameReach::Refused) {
                m_values.name = oldName;
                return false;
            }
            // The rename across the project may have read this sheet anew.
            if (m_source->getElementGeneration() != generation &&
                (instance = m_source->findBlockInstance(oldName)) == nullptr) {
                m_element = nullptr;
                return true;
            }
            m_element = instance;
            m_generation = m_source->getElementGeneration();
            if (reach == RenameReach::Project) {
                // As for the callers the rename rewrote: no undo back past it.
                m_source->rename(instance, newName);
                m_source->endHistory();
                noteSavedByRename();
            }
        }
    }
    const bool typeChanged = m_values.typeControlsShown && typeEdited();
    if (reach != RenameReach::Sheet && !typeChanged) {
        m_values.name = instance->getName();
        return true;
    }
    // A port that is the sheet's own is renamed in the one step of this OK.
    SheetEdit edit(*m_source);
    if (reach == RenameReach::Sheet) {
        m_source->rename(instance, newName);
        edit.note(instance->getName() != oldName, "Rename");
    }
    m_values.name = instance->getName();
    if (typeChanged) {
        const std::string type = portTypeText();
        const std::string oldType = instance->getPortType();
        instance->setPortType(type);
        edit.note(instance->getPortType() != oldType, "Port Type");
    }
    edit.push();
    return true;
}

bool SchematicProperties::portOrderChanged() const {
    std::vector<BlockInstance*> io;
    m_source->getIoInstances(io);
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    for (const BlockInstance* instance : io) {
        (instance->isOutput() ? outputs : inputs).push_back(instance->getName());
    }
    return inputs != m_values.inputs || outputs != m_values.outputs;
}

std::string SchematicProperties::portTypeText() const {
    const auto& items = typeItems();
    if (m_values.typeIndex < 0 || m_values.typeIndex >= int(items.size())) {
        throw ApplicationException("TPropertiesForm::apply(): Illegal item in TypeBox.");
    }
    std::string type = items[std::size_t(m_values.typeIndex)];
    if (m_values.dimensions == TypeDimensions::Vector) {
        type += "^" + m_values.vectorSize;
    } else if (m_values.dimensions == TypeDimensions::Matrix) {
        type += "^" + m_values.matrixRows + "^" + m_values.matrixColumns;
    }
    return type;
}

void SchematicProperties::applyInstance(BlockInstance& instance) {
    SheetEdit edit(*m_source);
    const std::string oldName = instance.getName();
    const auto oldDisplay = displayOf(instance);
    const std::vector<std::string> oldValues = constantValuesOf(instance);
    if (m_values.name != m_read.name) {
        m_source->rename(&instance, m_values.name);
    }
    m_values.name = instance.getName();
    // A switched override writes the whole display, the block's or the
    // window's; else only what the user changed, and only while it overrides.
    const bool custom = m_values.overrideDisplay;
    const bool switched = custom != m_read.overrideDisplay;
    const auto edited = [this, custom, switched](auto first, auto second) {
        return switched ||
               (custom && (m_values.*first != m_read.*first || m_values.*second != m_read.*second));
    };
    const Block& block = instance.getBlock();
    const auto place = [](bool above) { return above ? Position::Up : Position::Down; };
    if (switched) {
        instance.setUseBlockDisplay(!custom);
    }
    using V = PropertiesValues;
    if (edited(&V::showName, &V::showName)) {
        instance.setShowName(custom ? m_values.showName : block.getShowInstanceName());
    }
    if (edited(&V::nameAbove, &V::nameBelow)) {
        instance.setNamePosition(custom ? place(m_values.nameAbove) : block.getInstanceNamePosition());
    }
    if (edited(&V::showBlockName, &V::showBlockName)) {
        instance.setShowBlockName(custom ? m_values.showBlockName : block.getShowBlockName());
    }
    if (edited(&V::blockNameAbove, &V::blockNameBelow)) {
        instance.setBlockNamePosition(custom ? place(m_values.blockNameAbove) : block.getBlockNamePosition());
    }
    if (edited(&V::showPortNames, &V::showPortNames)) {
        instance.setShowPortNames(custom ? m_values.showPortNames : block.getShowPortNames());
    }
    if (edited(&V::portNamesInside, &V::portNamesOutside)) {
        instance.setPortNamesInside(custom ? m_values.portNamesInside : block.getPortNamesInside());
    }
    // A value the user typed, into the constant the window showed in that row.
    std::size_t row = 0;
    for (auto constant = instance.constantsBegin(); constant != instance.constantsEnd(); ++constant, ++row) {
        if (row < m_values.constants.size() && row < m_read.constants.size() &&
            m_values.constants[row].second != m_read.constants[row].second &&
            m_read.constants[row].first == (*constant)->getName()) {
            (*constant)->setValue(m_values.constants[row].second);
        }
    }
    edit.note(instance.getName() != oldName, "Rename");
    edit.note(displayOf(instance) != oldDisplay, "Display Properties");
    edit.note(constantValuesOf(instance) != oldValues, "Set Constant");
    edit.push();
}

bool SchematicProperties::applySchematic() {
    const std::string oldName = m_source->getName();
    const std::string newName = m_values.name;
    // The block drawn in the sheet is its block: it follows, also where the
    // rename was of another file's block of the old name.
    const auto rename = [&] {
        m_source->setName(newName);
        if (const std::shared_ptr<Block>& drawn = m_source->getBlock(); drawn && drawn->getName() == oldName) {
            drawn->setName(newName);
        }
    };
    RenameReach reach = RenameReach::Refused;
    if (newName != m_read.name && newName != oldName) {
        reach = askController([&] { return m_controller->renameBlock(m_source->getFilename(), oldName, newName); });
        if (reach == RenameReach::Refused) {
            return false;
        }
        if (reach == RenameReach::Project) {
            // The callers now call the new name: no undo may bring the old one back here.
            m_source->endHistory();
            rename();
            noteSavedByRename();
        }
    }
    SheetEdit edit(*m_source);
    // The sheet's own name (no other file took it) is a step of the sheet.
    if (reach == RenameReach::Sheet) {
        rename();
    }
    m_values.name = m_source->getName();
    const int32_t oldWidth = m_source->getWidth();
    const int32_t oldHeight = m_source->getHeight();
    const int32_t oldGrid = m_source->getGridSize();
    const bool oldAlign = m_source->getAlignPorts();
    const bool oldAutoValue = m_source->getAutoValue();
    const int ppi = ScreenDpi::get();
    // In the order of the automation: Value blocks stand on the grid, and
    // alignment, which looks no farther than the sheet's height, comes after
    // them, so that it moves no block onto a Value block this OK places.
    if (m_values.gridSize != m_read.gridSize) {
        m_source->setGridSize(parseLong(m_values.gridSize));
    }
    if (m_values.autoValue != m_read.autoValue) {
        m_source->setAutoValue(m_values.autoValue);
    }
    const bool widthEdited = m_values.width != m_read.width;
    const bool heightEdited = m_values.height != m_read.height;
    if (widthEdited || heightEdited) {
        // The side not edited keeps what Auto Value may have grown it to just now.
        m_source->setSize(
            widthEdited ? sizeInPixels(m_values.width, m_values.widthUnit, ppi) : m_source->getWidth(),
            heightEdited ? sizeInPixels(m_values.height, m_values.heightUnit, ppi) : m_source->getHeight());
    }
    if (m_values.alignPorts != m_read.alignPorts) {
        m_source->setAlignPorts(m_values.alignPorts);
    }
    // Reordered only when the user changed the order: moving the input and
    // output blocks to the end of the list would change the sheet's text.
    bool reordered = false;
    if ((m_values.inputs != m_read.inputs || m_values.outputs != m_read.outputs) && portOrderChanged()) {
        const std::vector<const BlockInstance*> oldOrder = instanceOrderOf(*m_source);
        m_source->reorderInstances(m_values.inputs, m_values.outputs);
        reordered = instanceOrderOf(*m_source) != oldOrder;
        m_source->update();
    }
    edit.note(reach == RenameReach::Sheet && m_source->getName() != oldName, "Rename");
    // A sheet grown only for the Value blocks Auto Value placed is named for that, as a paste is.
    edit.note((widthEdited || heightEdited) &&
                  (m_source->getWidth() != oldWidth || m_source->getHeight() != oldHeight),
              "Size");
    edit.note(m_source->getGridSize() != oldGrid, "Grid Size");
    edit.note(m_source->getAlignPorts() != oldAlign, "Align Ports");
    edit.note(m_source->getAutoValue() != oldAutoValue, "Auto Value Blocks");
    edit.note(reordered, "Port Order");
    edit.push();
    // Besides a new size, a Value block that Auto Value places beyond the
    // sheet's edge grows it.
    if (m_frame != nullptr && (m_source->getWidth() != oldWidth || m_source->getHeight() != oldHeight)) {
        m_frame->updateCanvasSize();
    }
    // The automation may have deleted what a port or label pointer showed.
    m_element = nullptr;
    return true;
}
