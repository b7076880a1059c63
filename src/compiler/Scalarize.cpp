// Scalarization: arrays in a flattened node split into one signal per element.

#include "compiler/Scalarize.h"
#include "compiler/MessageIds.h"

#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/FetchAhead.h"
#include "compiler/Flatten.h"
#include "compiler/Node.h"
#include "compiler/Types.h"
#include "compiler/Variable.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

/// A plain decimal index ("0", "12"); false for anything else.
bool readIndex(std::string_view text, std::size_t& index) {
    // An empty text would pass the loop below as 0, so it is refused here. Twelve digits stay
    // under 10^12, which a 64-bit size_t holds without overflow; a longer text is refused even
    // when its leading digits are zeros.
    if (text.empty() || text.size() > 12) {
        return false;
    }
    std::size_t value = 0;
    for (char c : text) {
        if (!isAsciiDigit(c)) {
            return false;
        }
        // For "12" the value goes from 0 to 1 and then to 1 * 10 + 2 = 12.
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    // Written only on success: after a refusal the caller's index keeps its old value.
    index = value;
    return true;
}

// Judges by the type text alone, so it also holds for an array that `findArrays` gave no shape;
// `shapeOf` is the test for arrays that will be split. The signal must not be null.
bool hasDimensions(const Variable* variable) {
    return variable->getType().find('^') != std::string::npos;
}

/// How one array signal splits.
struct Shape {
    // The first dimension. A one-dimensional array keeps width 1, so that `count` is simply its
    // height and the divisions in `suffix` are always by at least 1.
    std::size_t height = 0;
    std::size_t width = 1;
    bool twoDimensional = false;
    std::string base;

    std::size_t count() const { return height * width; }
    // Elements are numbered row by row. With width 3, element 5 of a matrix gives row 5 / 3 = 1
    // and column 5 % 3 = 2, hence "[1][2]"; element 5 of a one-dimensional array gives "[5]".
    // Element signals, their equations and the names used for slices all rely on this same order.
    std::string suffix(std::size_t element) const {
        std::string text = "[";
        text += toString(static_cast<unsigned long>(twoDimensional ? element / width : element));
        text += ']';
        if (twoDimensional) {
            text += '[';
            text += toString(static_cast<unsigned long>(element % width));
            text += ']';
        }
        return text;
    }
    // The base type is left out on purpose of the comparison: signals of different base types
    // still match element by element when their dimensions agree. The flag is compared as well,
    // because a matrix of width 1 has the same height and width as a plain array.
    bool sameAs(const Shape& other) const {
        return height == other.height && width == other.width && twoDimensional == other.twoDimensional;
    }
};

/// What becomes of an equation that drives an array signal, or reads one.
enum class Plan {
    Elementwise, ///< one copy of the equation per element
    ArrayLiteral,
    Concat,
    SliceRow,     ///< a row of a matrix into an array signal
    SliceElement, ///< one element of an array into a scalar signal
};

// One planned replacement. The equation stays owned by the node and must remain there until the
// rewriting is done, since the plan is carried out by reading the source equation again.
struct Rewrite {
    Equation* equation;
    Plan plan;
    std::size_t index = 0; ///< slices: the row or element taken
};

/// Names made a few steps before they are used, while their place in the
/// node's index is fetched from memory: a million new names would otherwise
/// each wait on memory when the index is searched for them.
template <typename Make> class NamesAhead {
public:
    // Makes the first 16 names, or all of them if there are fewer, so `make` is already called
    // during construction and whatever it refers to must be ready by then.
    NamesAhead(Node& node, std::size_t count, Make make)
        : m_node(node), m_count(count), m_make(std::move(make)) {
        for (std::size_t k = 0; k < distance && k < count; ++k) {
            fill(k);
        }
    }

    /// Name number `k`; taken in order, each once.
    std::string take(std::size_t k) {
        // The slot is emptied before it is refilled, because name k and name k + 16 share it:
        // taking name 3 empties slot 3, and name 19 is then made there. Skipping a number or
        // taking one twice would hand out a name that belongs to another number or was already
        // moved away.
        std::string name = std::move(m_ring[k % distance]);
        if (k + distance < m_count) {
            fill(k + distance);
        }
        return name;
    }

private:
    // Both the size of the ring and how many steps lie between making a name and using it; the two
    // must be equal for a freed slot to be the one filled next.
    static constexpr std::size_t distance = 16;

    void fill(std::size_t k) {
        std::string& name = m_ring[k % distance];
        name = m_make(k);
        // Called once the name is complete in its slot, since it is the finished text that will be
        // searched for.
        m_node.prefetchName(name);
    }

    Node& m_node;
    std::size_t m_count;
    Make m_make;
    std::array<std::string, distance> m_ring;
};

// Splits the arrays of one node in two phases. `findArrays` and `plan` only collect shapes and
// rewrites and report problems; after that `split`, `rewriteSlices` and `lowerBoolEquality` add
// the new signals and equations, and what they replace is deleted at the very end. The steps share
// the shape tables and the two sets of things to remove, so an object serves for a single `run`.
class Scalarizer {
public:
    // The table has a place for each signal the node has now. Signals added while splitting lie
    // outside it, and `shapeOf` then treats them as scalars.
    Scalarizer(Node& node, CompilerMessages& messages)
        : m_node(node), m_messages(messages), m_shapeOf(node.getVariableCount(), -1) {}

    bool failed() const { return m_failed; }

    void run() {
        const std::size_t signalCount = m_node.getVariableCount();
        const std::size_t equationCount = m_node.getEquationCount();
        m_node.invalidateTypeInfo();
        findArrays(signalCount);
        // Signals with a rejected type have no shape, so planning on would report their equations
        // as well, for a fault that has already been named.
        if (m_failed) {
            return;
        }
        // One list of drivers per array, empty for an array that nothing drives; `planDriver`
        // indexes it by the array's place in `m_shapes`.
        m_drivers.resize(m_shapes.size());
        for (std::size_t i = 0; i < equationCount; ++i) {
            fetch_ahead::equations(m_node, i);
            Equation& equation = *m_node.getEquation(i);
            // Without arrays only the array operations have something to report.
            if (m_shapes.empty() && !isArrayOperation(equation.getOperation())) {
                lookUpSignals(equation);
            } else {
                plan(equation);
            }
            // Remembered during this walk so that a node without equalities is spared the second
            // walk over its equations in `lowerBoolEquality`.
            m_equalities = m_equalities || equation.getOperation() == OP_EQUAL;
        }
        // The last way out before signals and equations are added or removed. All equations have
        // been planned by now, so one run reports the problems of each of them.
        if (m_failed) {
            return;
        }
        // The order matters: slices copy from element signals that `split` makes, and the lowering
        // of equalities must see the element copies, whose operands have type "bool" where the
        // source equation had an array type.
        split();
        rewriteSlices();
        // Splitting makes an equality only out of one.
        if (m_equalities) {
            lowerBoolEquality();
        }
        // Deleting waits until here because the steps above still read the replaced equations and
        // arrays through pointers. Equations go before signals: each equation bound to an array
        // has been replaced by this point, so none is left that refers to a signal about to
        // disappear.
        if (!m_removedEquations.empty()) {
            m_node.deleteEquations([this](Equation& e) { return m_removedEquations.count(&e) != 0; });
        }
        if (!m_removedSignals.empty()) {
            m_node.deleteVariables([this](Variable& v) { return m_removedSignals.count(&v) != 0; });
        }
    }

private:
    // ---- Analysis: every problem is reported before anything changes ----

    static bool isArrayOperation(Operation operation) {
        // These operations are planned even in a node without arrays, because a slice of a scalar
        // or a concatenation into a scalar is an error that only `plan` reports.
        return operation == OP_SLICE || operation == OP_ARRAY || operation == OP_CONCAT;
    }

    /// What `plan` leaves behind in an equation that reads and drives no
    /// array: each binding that names a signal knows it.
    static void lookUpSignals(Equation& equation) {
        for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
            const Binding& binding = equation.getBinding(i);
            if (!binding.variable() && binding.kind != BindingKind::Constant) {
                equation.getVariable(i, nullptr);
            }
        }
    }

    /// Whether the name of any of the first `count` signals holds `c`, each
    /// path of calls read once, not once for every name in it.
    bool anyNameHolds(std::size_t count, char c) const {
        // The null scope, where every path of calls ends, is known from the start not to hold the
        // character. That entry is what makes the climb below stop.
        std::unordered_map<const NameScope*, bool> scopes{{nullptr, false}};
        std::vector<const NameScope*> unread;
        for (std::size_t k = 0; k < count; ++k) {
            const NameKey name = m_node.getVariable(k)->getNameKey();
            if (name.leaf.find(c) != std::string_view::npos) {
                return true;
            }
            auto known = scopes.find(name.scope);
            // Climbs from the name's scope to the nearest one already judged, collecting those in
            // between. For a scope C inside B inside A, with A known, `unread` becomes C, B.
            for (const NameScope* scope = name.scope; known == scopes.end(); known = scopes.find(scope)) {
                unread.push_back(scope);
                scope = scope->parent();
            }
            bool holds = known->second;
            // Unwinds from the outermost scope inwards, B before C, so that each stored answer
            // also covers all the scopes around it. The list is empty again for the next name.
            while (!unread.empty()) {
                holds = holds || unread.back()->segment().find(c) != std::string_view::npos;
                scopes.emplace(unread.back(), holds);
                unread.pop_back();
            }
            if (holds) {
                return true;
            }
        }
        return false;
    }

    void findArrays(std::size_t signalCount) {
        // Only a name with "[" can be an element's name; readers of Lustre
        // never make one. Looked for at the first array.
        int mayCollide = -1;
        // A running total over all arrays of the node, because the limit applies to the node and
        // not to a single array.
        std::size_t elements = 0;
        // Signals share their node's one copy of a type text and come in runs
        // of one type: a run of scalars is seen as such at its first signal.
        const std::string* scalarType = nullptr;
        for (std::size_t i = 0; i < signalCount; ++i) {
            fetch_ahead::signals(m_node, i);
            Variable* signal = m_node.getVariable(i);
            // Compares addresses, not texts, which is what keeps a long run of scalars cheap. An
            // equal text at another address merely takes the slower path below.
            if (&signal->getType() == scalarType) {
                continue;
            }
            if (signal->getType().find('^') == std::string::npos) {
                scalarType = &signal->getType();
                continue;
            }
            std::string base;
            std::vector<std::string> dimensions;
            splitType(signal->getType(), base, dimensions);
            if (dimensions.empty()) {
                continue;
            }
            // For messages alone: a name deep in calls is written out only then.
            const auto nodeName = [&] { return m_node.writtenNodeName(signal->getName()); };
            // Problems of a single signal skip just that signal, so the walk goes on and reports
            // the others too.
            if (dimensions.size() > 2) {
                error(MessageId::TooManyDimensions,
                      "Too many dimensions '" + signal->getType() + "' of variable " +
                          named(*signal) + " in node " + nodeName() + ".",
                      signal);
                continue;
            }
            Shape shape;
            shape.base = base;
            shape.twoDimensional = dimensions.size() == 2;
            if (shape.twoDimensional) {
                // Read as type texts are read (`isResolvedType`).
                const int32_t width = parseLong(dimensions[1]);
                if (width < 1) {
                    error(MessageId::IllegalArrayWidth,
                          "Illegal width '" + dimensions[1] + "' of variable " +
                              named(*signal) + " in node " + nodeName() + ".",
                          signal);
                    continue;
                }
                shape.width = static_cast<std::size_t>(width);
            }
            // The first dimension is the height and the second, if there is one, the width. Both
            // must be at least 1, so every recorded shape has at least one element.
            const int32_t height = parseLong(dimensions[0]);
            if (height < 1) {
                error(MessageId::IllegalArrayHeight,
                      "Illegal height '" + dimensions[0] + "' of variable " + named(*signal) +
                          " in node " + nodeName() + ".",
                      signal);
                continue;
            }
            shape.height = static_cast<std::size_t>(height);
            // Both factors are within the limit before they are multiplied.
            elements += shape.height > maxFlattenedSize || shape.width > maxFlattenedSize
                            ? maxFlattenedSize + 1
                            : shape.count();
            // The total only grows, so any further array would exceed the limit as well; the walk
            // ends here with one message.
            if (elements > maxFlattenedSize) {
                error(MessageId::ArrayNotSupported,
                      "Array signal " + named(*signal) + " of node " + nodeName() +
                          " has too many elements: a node may hold at most " +
                          toString(static_cast<unsigned long>(maxFlattenedSize)) + ".",
                      signal);
                return;
            }
            // Still -1 only at the first array that gets this far. From then on the answer is 0 or
            // 1 and the names are not read again.
            if (mayCollide < 0) {
                mayCollide = anyNameHolds(signalCount, '[');
            }
            // The search per element is needed only when some name holds a bracket: an array x of
            // three elements clashes, for instance, with a signal already named "x[1]".
            if (mayCollide != 0 && !elementNamesFree(signal, shape)) {
                continue;
            }
            // The place is taken before the push, so it is the index of the entry about to be
            // added. `m_shapes` and `m_arrays` grow together and share that index.
            m_shapeOf[i] = static_cast<int>(m_shapes.size());
            m_shapes.push_back(shape);
            m_arrays.push_back(signal);
        }
    }

    /// False, with 2014, when another signal already has the name of one of the elements.
    bool elementNamesFree(const Variable* signal, const Shape& shape) {
        // Stops at the first clash, so an array gets one message however many of its element names
        // are taken.
        for (std::size_t element = 0; element < shape.count(); ++element) {
            const std::string name = std::string(signal->getName()) + shape.suffix(element);
            if (m_node.findVariable(name)) {
                error(MessageId::ArrayNotSupported,
                      "Array signal " + named(*signal) + " of node " + m_node.writtenNodeName(name) +
                          " cannot be split: another signal is named " + std::string(m_node.writtenName(name)) +
                          ".",
                      signal);
                return false;
            }
        }
        return true;
    }

    // Null for a missing signal, for a scalar and for a signal added after the table was made. The
    // pointer leads into `m_shapes`, which must not grow while it is held; that is so once
    // `findArrays` has ended.
    const Shape* shapeOf(const Variable* signal) const {
        if (!signal || signal->getIndex() >= m_shapeOf.size() || m_shapeOf[signal->getIndex()] < 0) {
            return nullptr;
        }
        return &m_shapes[static_cast<std::size_t>(m_shapeOf[signal->getIndex()])];
    }

    /// The signal bound to `formal`, looked up without reporting.
    static Variable* signalOf(Equation& equation, const std::string& formal) {
        const std::size_t i = equation.findFormal(formal);
        return i < equation.getBindingCount() ? equation.getVariable(i, nullptr) : nullptr;
    }

    // Chooses by the output "o": an array there makes the equation a driver of that array, while
    // with any other output a slice is the only operation that may read an array. Everything else
    // is refused, so an equation that touches an array is either recorded for rewriting or has
    // failed the run.
    void plan(Equation& equation) {
        Variable* firstArray = nullptr;
        for (std::size_t i = 0; i < equation.getBindingCount() && !firstArray; ++i) {
            if (shapeOf(equation.getVariable(i, nullptr))) {
                firstArray = equation.getVariable(i, nullptr);
            }
        }

        // A native equation is settled before "o" is looked at, since it is not copied per
        // element: one array on any of its bindings is enough to refuse it.
        if (equation.getOperation() == OP_NODE) {
            if (firstArray) {
                unsupported(equation, "the native equation is connected to the array signal " +
                                          named(*firstArray) + ", which cannot be split");
            }
            return;
        }
        Variable* output = signalOf(equation, "o");
        const Shape* outputShape = shapeOf(output);
        if (outputShape) {
            planDriver(equation, output, *outputShape);
            return;
        }
        switch (equation.getOperation()) {
        case OP_SLICE:
            planSliceElement(equation);
            return;
        case OP_ARRAY:
        case OP_CONCAT:
            unsupported(equation, "its output is not an array signal");
            return;
        default:
            if (firstArray) {
                unsupported(equation, "it reads the array signal " + named(*firstArray) +
                                          ", but its output is not an array");
            }
            return;
        }
    }

    // Checks what the operation demands of its operands and then records the equation under the
    // array it drives. Each refusal returns before the push at the end, so `addElementEquation`
    // can rely on the shapes without checking them again.
    void planDriver(Equation& equation, Variable* output, const Shape& shape) {
        Rewrite rewrite{&equation, Plan::Elementwise};
        switch (equation.getOperation()) {
        case OP_ARRAY: {
            Variable* element = signalOf(equation, "i0");
            if (!element) {
                return unsupported(equation, "its element i0 is not a signal");
            }
            if (hasDimensions(element)) {
                return unsupported(equation, "its element " + named(*element) +
                                                 " is an array, and arrays of arrays are not supported");
            }
            // The literal has the single element i0, so the output must be a one-dimensional array
            // of height 1.
            if (shape.twoDimensional || shape.height != 1) {
                return unsupported(equation, "its output " + named(*output) +
                                                 " is not a one-element array");
            }
            rewrite.plan = Plan::ArrayLiteral;
            break;
        }
        case OP_CONCAT: {
            std::size_t length = 0;
            for (const char* formal : {"i0", "i1"}) {
                Variable* part = signalOf(equation, formal);
                if (!part) {
                    return unsupported(equation, std::string("its operand ") + formal + " is not a signal");
                }
                const Shape* partShape = shapeOf(part);
                if ((partShape && partShape->twoDimensional) || shape.twoDimensional) {
                    return unsupported(equation, "only one-dimensional arrays can be concatenated");
                }
                // An operand that is not an array counts as one element: an array of 2 and a
                // scalar fill an output of height 3.
                length += partShape ? partShape->height : 1;
            }
            if (length != shape.height) {
                return unsupported(equation,
                                   "its operands have " + toString(static_cast<unsigned long>(length)) +
                                       " elements, but " + named(*output) + " has " +
                                       toString(static_cast<unsigned long>(shape.height)));
            }
            rewrite.plan = Plan::Concat;
            break;
        }
        case OP_SLICE: {
            Variable* matrix = signalOf(equation, "i0");
            const Shape* matrixShape = shapeOf(matrix);
            // A row has as many elements as the matrix is wide. From a matrix of height 2 and
            // width 3 the output must be a one-dimensional array of height 3.
            if (!matrixShape || !matrixShape->twoDimensional || shape.twoDimensional ||
                matrixShape->width != shape.height) {
                return unsupported(equation, "its output " + named(*output) +
                                                 " is not a row of the sliced signal");
            }
            if (!readSliceIndex(equation, *matrix, *matrixShape, rewrite.index)) {
                return;
            }
            rewrite.plan = Plan::SliceRow;
            break;
        }
        default:
            // Any other operation works element by element. Operands without dimensions and
            // constants are passed over here, as each copy will read the same one. The output is
            // among the bindings too and trivially matches itself.
            for (std::size_t i = 0; i < equation.getBindingCount(); ++i) {
                Variable* operand = equation.getVariable(i, nullptr);
                if (!operand || !hasDimensions(operand)) {
                    continue;
                }
                const Shape* operandShape = shapeOf(operand);
                if (!operandShape || !operandShape->sameAs(shape)) {
                    return unsupported(equation, "the dimensions of " + named(*operand) +
                                                     " differ from those of " +
                                                     named(*output));
                }
            }
            break;
        }
        m_drivers[static_cast<std::size_t>(m_shapeOf[output->getIndex()])].push_back(rewrite);
    }

    // With a scalar output only an element of a one-dimensional array can be taken; a matrix would
    // yield a whole row. These slices are kept apart from `m_drivers`, which holds drivers of
    // arrays only.
    void planSliceElement(Equation& equation) {
        Variable* vector = signalOf(equation, "i0");
        const Shape* vectorShape = shapeOf(vector);
        if (!vectorShape) {
            return unsupported(equation, "the sliced operand i0 is not an array signal");
        }
        if (vectorShape->twoDimensional) {
            return unsupported(equation, "a row of " + writtenName(*vector) + " needs an array output");
        }
        Rewrite rewrite{&equation, Plan::SliceElement};
        if (!readSliceIndex(equation, *vector, *vectorShape, rewrite.index)) {
            return;
        }
        m_sliceElements.push_back(rewrite);
    }

    bool readSliceIndex(Equation& equation, const Variable& sliced, const Shape& shape, std::size_t& index) {
        const std::string_view text = equation.getActualName("index");
        if (!readIndex(text, index)) {
            unsupported(equation, "the index '" + std::string(text) + "' is not a whole number");
            return false;
        }
        // Indices count from 0, so a height of 3 admits 0, 1 and 2. The same bound serves both
        // uses, because for a matrix the index selects a row.
        if (index >= shape.height) {
            unsupported(equation, "the index " + std::string(text) + " lies outside " + writtenName(sliced));
            return false;
        }
        return true;
    }

    /// A signal as the user wrote it: the row that an element reference
    /// slices first (the m[1] of m[1][3]) is a signal of the reader's, named
    /// here by the reference's text.
    std::string writtenName(const Variable& signal, int depth = 0) const {
        // A reference has an index for each dimension of its signal, two at most.
        if (signal.getDeclaredKind() == VariableKind::Hidden && depth < 2) {
            // Only messages ask: one walk over the equations is cheap enough.
            for (std::size_t e = 0; e < m_node.getEquationCount(); ++e) {
                Equation& slice = *m_node.getEquation(e);
                if (slice.getOperation() != OP_SLICE || signalOf(slice, "o") != &signal) {
                    continue;
                }
                const Variable* row = signalOf(slice, "i0");
                const std::string_view index = slice.getActualName("index");
                if (row && isInteger(index) && !index.empty()) {
                    // For the row m[1] of m[1][3], the slice that drives the hidden signal reads m
                    // with index 1, so the result is "m[1]". The depth passed on ends the
                    // recursion after two steps.
                    return writtenName(*row, depth + 1) + "[" + std::string(index) + "]";
                }
                // Only the first slice that drives the signal is considered; if its index is not a
                // number, the signal's own name is used.
                break;
            }
        }
        return named(signal);
    }

    /// A signal's name as its node's text writes it (without the prefix of
    /// the call it was copied from).
    std::string named(const Variable& signal) const { return std::string(m_node.writtenName(signal.getName())); }

    // ---- Rewriting ----

    void split() {
        // Every element first, so that the element equations bind to their
        // signals without looking a million names up again.
        m_elements.resize(m_shapes.size());
        // Counted in advance so that the node can make room once. An array of 3 elements with one
        // driver adds 3 signals and 3 equations.
        std::size_t elements = 0;
        std::size_t elementEquations = 0;
        for (std::size_t array = 0; array < m_shapes.size(); ++array) {
            elements += m_shapes[array].count();
            elementEquations += m_shapes[array].count() * m_drivers[array].size();
        }
        m_node.reserve(elementEquations, elements);
        for (std::size_t array = 0; array < m_arrays.size(); ++array) {
            Variable* signal = m_arrays[array];
            const Shape& shape = m_shapes[array];
            std::vector<Variable*>& parts = m_elements[array];
            parts.reserve(shape.count());
            NamesAhead names(m_node, shape.count(), [&](std::size_t element) {
                return std::string(signal->getName()) + shape.suffix(element);
            });
            // Parts are added in element order, so that the place in `parts` is the element
            // number; `elementOf` indexes by it.
            for (std::size_t element = 0; element < shape.count(); ++element) {
                // Each element takes over the kind of its array, so an array that is an input of
                // the node becomes inputs.
                Variable* part = m_node.addVariable(names.take(element), signal->getKind());
                part->setType(shape.base);
                part->setDeclaredType("any");
                parts.push_back(part);
            }
        }
        for (std::size_t array = 0; array < m_arrays.size(); ++array) {
            Variable* signal = m_arrays[array];
            const Shape& shape = m_shapes[array];
            const std::vector<Rewrite>& drivers = m_drivers[array];
            // One equation per element and driver, named after its driver.
            const std::size_t perElement = drivers.size();
            // Names run through all drivers of one element before the next element. With 2
            // drivers, k = 5 is driver 5 % 2 = 1 of element 5 / 2 = 2. Without drivers the count
            // is 0, so the function is never called and nothing is divided by zero.
            NamesAhead names(m_node, shape.count() * perElement, [&](std::size_t k) {
                return std::string(drivers[k % perElement].equation->getName()) +
                       shape.suffix(k / perElement);
            });
            for (std::size_t element = 0; element < shape.count(); ++element) {
                for (std::size_t d = 0; d < perElement; ++d) {
                    addElementEquation(drivers[d], signal, element, names.take(element * perElement + d));
                }
            }
            // Only marked, not deleted: arrays later in this loop may still read this signal as an
            // operand. An array without drivers is marked as well, since its elements replace it
            // all the same.
            m_removedSignals.insert(signal);
            for (const Rewrite& driver : drivers) {
                m_removedEquations.insert(driver.equation);
            }
        }
    }

    /// Element `element` of an array signal.
    Variable* elementOf(const Variable* signal, std::size_t element) const {
        // Only for a signal that `shapeOf` knows, and only after the first loop of `split` has
        // filled `m_elements`; neither index is checked.
        return m_elements[static_cast<std::size_t>(m_shapeOf[signal->getIndex()])][element];
    }

    void addElementEquation(const Rewrite& driver, const Variable* output, std::size_t element,
                            std::string name) {
        Equation& source = *driver.equation;
        Variable* target = elementOf(output, element);
        switch (driver.plan) {
        case Plan::Elementwise: {
            // Copied, not moved: the copy takes just the name's length, the made
            // name has room to spare, and a million of them add up.
            auto copy = std::make_unique<Equation>(&m_node, source.getOperation(), name);
            for (std::size_t i = 0; i < source.getBindingCount(); ++i) {
                const Binding& binding = source.getBinding(i);
                // A constant has no elements, so every copy repeats it unchanged.
                if (binding.kind == BindingKind::Constant) {
                    copy->setConstant(binding.formal(), binding.actual());
                    continue;
                }
                Variable* operand = source.getVariable(i, nullptr);
                // This covers the output as well: binding "o" of copy 2 goes to element 2 of the
                // driven array. A scalar operand, in the next branch, is shared by all copies.
                if (operand && shapeOf(operand)) {
                    copy->bindSignal(binding.formal(), elementOf(operand, element), binding.kind);
                } else if (operand && !hasDimensions(operand)) {
                    copy->bindSignal(binding.formal(), operand, binding.kind);
                } else if (operand) {
                    copy->addBinding(binding.formal(),
                                     std::string(binding.actual()) + shapeOf(output)->suffix(element),
                                     binding.kind);
                } else {
                    copy->addBinding(binding.formal(), binding.actual(), binding.kind);
                }
            }
            m_node.addEquation(std::move(copy));
            return;
        }
        case Plan::ArrayLiteral:
            // The output has exactly one element, so this runs once, with `target` as element 0.
            addCopy(name, signalOf(source, "i0"), target);
            return;
        case Plan::Concat: {
            Variable* first = signalOf(source, "i0");
            const Shape* firstShape = shapeOf(first);
            // With operands of 2 and 3 elements, element 1 comes from i0 at place 1, and element 3
            // from i1 at place 3 - 2 = 1. A scalar operand has length 1 and is bound itself
            // instead of one of its elements.
            std::size_t firstLength = firstShape ? firstShape->height : 1;
            Variable* part = element < firstLength ? first : signalOf(source, "i1");
            std::size_t at = element < firstLength ? element : element - firstLength;
            addCopy(name, shapeOf(part) ? elementOf(part, at) : part, target);
            return;
        }
        case Plan::SliceRow: {
            Variable* matrix = signalOf(source, "i0");
            const Shape& shape = *shapeOf(matrix);
            // Skips the rows before the chosen one. For row 1 of a matrix of width 3, element 2 of
            // the output reads element 1 * 3 + 2 = 5, the one named "[1][2]".
            addCopy(name, elementOf(matrix, driver.index * shape.width + element), target);
            return;
        }
        case Plan::SliceElement:
            // Never recorded among the drivers of an array; `rewriteSlices` handles this plan.
            return;
        }
    }

    // Binds straight to signals already at hand, which spares looking them up by name for each
    // element. The overload below takes names instead, for callers that have only those.
    void addCopy(std::string_view name, Variable* from, Variable* to) {
        auto copy = std::make_unique<Equation>(&m_node, OP_IDENTITY, name);
        copy->bindSignal("i0", from, BindingKind::Input);
        copy->bindSignal("o", to, BindingKind::Output);
        m_node.addEquation(std::move(copy));
    }

    void addCopy(std::string_view name, std::string_view from, std::string_view to) {
        auto copy = std::make_unique<Equation>(&m_node, OP_IDENTITY, name);
        copy->addBinding("i0", from, BindingKind::Input);
        copy->addBinding("o", to, BindingKind::Output);
        m_node.addEquation(std::move(copy));
    }

    void rewriteSlices() {
        for (const Rewrite& slice : m_sliceElements) {
            Equation& source = *slice.equation;
            Variable* vector = signalOf(source, "i0");
            // Index 2 of an array v reads the signal "v[2]", which exists because `split` ran
            // first. The copy takes over the slice's name, so two equations bear it until the
            // slice is deleted at the end of `run`.
            addCopy(source.getName(), std::string(vector->getName()) + shapeOf(vector)->suffix(slice.index),
                    source.getActualName("o"));
            m_removedEquations.insert(&source);
        }
    }

    /// a = b on bools becomes t = a xor b; o = not t.
    void lowerBoolEquality() {
        // Fixed before the loop, so the XOR and NOT equations added below are not walked.
        const std::size_t count = m_node.getEquationCount();
        for (std::size_t i = 0; i < count; ++i) {
            fetch_ahead::equations(m_node, i);
            Equation& equation = *m_node.getEquation(i);
            // An equality on arrays is still in the node although `split` has replaced it. Its
            // element copies are lowered instead, so the marked source must be passed over.
            if (equation.getOperation() != OP_EQUAL || m_removedEquations.count(&equation)) {
                continue;
            }
            Variable* left = signalOf(equation, "i0");
            const std::string_view output = equation.getActualName("o");
            // The type of i0 decides. Equalities on int or real keep their operation, as does one
            // whose i0 leads to no signal or that has no output name.
            if (!left || left->getType() != "bool" || output.empty()) {
                continue;
            }
            // The intermediate signal needs a name nothing else in the node has, as the two new
            // equations are tied together by that name alone.
            Variable* difference = m_node.addVariable(
                m_node.makeUniqueName(std::string(equation.getName()) + "_xor", false), VariableKind::Hidden);
            difference->setType("bool");
            difference->setDeclaredType("bool");
            auto exclusive = std::make_unique<Equation>(&m_node, OP_XOR, equation.getName());
            for (std::size_t b = 0; b < equation.getBindingCount(); ++b) {
                const Binding& binding = equation.getBinding(b);
                // The operands carry over unchanged, but the output must not: XOR drives the
                // intermediate signal, and only the negation drives the original output. Binding
                // both to it would give that signal two drivers.
                if (binding.formal() == "o") {
                    continue;
                }
                if (binding.kind == BindingKind::Constant) {
                    exclusive->setConstant(binding.formal(), binding.actual());
                } else {
                    exclusive->addBinding(binding.formal(), binding.actual(), binding.kind);
                }
            }
            exclusive->addBinding("o", difference->getName(), BindingKind::Output);
            m_node.addEquation(std::move(exclusive));
            // For a = 1 and b = 1 the XOR gives 0 and the negation 1; for a = 1 and b = 0 they
            // give 1 and 0, as the equality would.
            auto negation = std::make_unique<Equation>(&m_node, OP_NOT, equation.getName());
            negation->addBinding("i0", difference->getName(), BindingKind::Input);
            negation->addBinding("o", output, BindingKind::Output);
            m_node.addEquation(std::move(negation));
            m_removedEquations.insert(&equation);
        }
    }

    // ---- Messages ----

    void error(int id, const std::string& text, const Variable* signal) {
        // This and `unsupported` are the two places where problems are reported. Both set
        // `m_failed`, which is never cleared, so a single message is enough to keep `run` from
        // rewriting the node.
        m_messages.addError(id, text, &m_node, nullptr, signal);
        m_failed = true;
    }

    // For problems of an equation rather than of a signal. The reason is worded as a clause,
    // without a capital or a full stop, because it is placed after a colon and closed here.
    void unsupported(Equation& equation, const std::string& reason) {
        const std::string described = m_node.describeEquation(equation);
        m_messages.addError(MessageId::ArrayNotSupported,
                            "Unsupported use of arrays in " + described + " of node " +
                                m_node.writtenNodeName(equation.getName()) +
                                m_node.describeCalls(equation.getName()) + ": " + reason + ".",
                            &m_node, &equation);
        m_failed = true;
    }

    Node& m_node;
    CompilerMessages& m_messages;
    bool m_failed = false;
    /// Some equation of the node is an equality.
    bool m_equalities = false;
    /// Per signal of the node before splitting: its entry in `m_shapes`, or -1.
    std::vector<int> m_shapeOf;
    // Entry k describes the signal `m_arrays[k]`; the lists of elements and drivers below use the
    // same k.
    std::vector<Shape> m_shapes;
    std::vector<Variable*> m_arrays;
    /// Per entry of `m_shapes`: its element signals, in element order.
    std::vector<std::vector<Variable*>> m_elements;
    /// Per entry of `m_shapes`: the equations that drive it through "o", in order.
    std::vector<std::vector<Rewrite>> m_drivers;
    // Slices of one element into a scalar. They belong to no driven array and so are rewritten
    // separately.
    std::vector<Rewrite> m_sliceElements;
    // Both sets hold addresses of objects the node owns, so those objects must neither move nor be
    // freed while new ones are added. They are sets because an entry is looked up for every
    // equation or signal when deleting.
    std::unordered_set<const Equation*> m_removedEquations;
    std::unordered_set<const Variable*> m_removedSignals;
};

} // namespace

// Splits a text such as "m[1][3]" into the name "m" and the indices 1 and 3. The number of indices
// is not limited here. On a refusal `name` and `indices` may already hold part of the result, so a
// caller should use them only after true.
bool parseElementReference(std::string_view text, std::string& name, std::vector<std::size_t>& indices) {
    std::size_t open = text.find('[');
    // An empty text has no bracket and leaves at the first test, so `back` is never called on it.
    // A bracket at the very start would mean an empty name.
    if (open == std::string::npos || open == 0 || text.back() != ']') {
        return false;
    }
    name.assign(text.substr(0, open));
    indices.clear();
    std::size_t at = open;
    while (at < text.size()) {
        // After a closing bracket only another opening one may follow: "a[1]b[2]" is refused at
        // the b.
        if (text[at] != '[') {
            return false;
        }
        std::size_t close = text.find(']', at);
        std::size_t index = 0;
        // "a[]" fails here because `readIndex` takes no empty text, and so do signs, blanks and
        // names between the brackets.
        if (close == std::string::npos || !readIndex(text.substr(at + 1, close - at - 1), index)) {
            return false;
        }
        indices.push_back(index);
        at = close + 1;
    }
    return true;
}

// Returns false when any problem was reported, and then no array has been split. On success the
// node holds no signal that was recorded as an array, and no equation bound to one.
bool Node::scalarize(CompilerMessages& messages) {
    Scalarizer scalarizer(*this, messages);
    scalarizer.run();
    return !scalarizer.failed();
}
