// A stand-alone Java program around a generated model, to start a template
// from; generate it with Java syntax on.
//
// Every signal lives in one of three arrays: b (bool), i (int) and r (real),
// inputs first. Each line read from standard input holds the inputs of one
// instant: the bool inputs as 0 or 1, the int inputs in decimal, the real
// inputs as the hexadecimal bits of the float. For each instant the program
// updates the outputs, prints every signal on one line (bools, ints, then
// reals as bits, in array order) and updates the state.
//
// Where the simulator stops with a math error the generated statements give
// a fixed result: an int division or remainder by 0 gives 0, and int() of NaN
// or of a magnitude of 2^63 or more gives 0. A real remainder by 0 gives 0,
// as in the simulator.
//
// Build: javac Model.java; run: java Model < inputs
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;

public class Model {
    %JAVA_DECLARATIONS%
    %IF_HAS_BOOL%static boolean[] b = new boolean[%NUMBER_BOOL%];
    %IF_HAS_INT%static int[] i = new int[%NUMBER_INT%];
    %IF_HAS_REAL%static float[] r = new float[%NUMBER_REAL%];

    // The signals' names in array order. They are the values of an
    // annotation, which the class file holds as data: an array initializer
    // is code, and the static initializer, a method, holds at most 64 KB of
    // it (some 8,000 names).
    @Retention(RetentionPolicy.RUNTIME)
    @interface SignalNames {
        String[] value();
    }

    @SignalNames({
        "%BOOL_NAMES%",
        "%INT_NAMES%",
        "%REAL_NAMES%",
    })
    static final class Names {
    }

    %IF_JAVA_NAMES_IN_ONE_CLASS%static final String[] names = Names.class.getAnnotation(SignalNames.class).value();
    %IF_JAVA_NAMES_IN_PARTS%static final String[] names = QuentaNames.all();

    static void initialize() {
        %INITIAL_EQUATIONS%
    }

    static void updateOutputs() {
        %OUTPUT_UPDATE_EQUATIONS%
    }

    static void updateState() {
        %STATE_UPDATE_EQUATIONS%
    }

    public static void main(String[] args) throws IOException {
        if (args.length > 0 && args[0].equals("--names")) {
            for (String name : names) {
                System.out.println(name);
            }
            return;
        }
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        // Each instant is printed as soon as it is computed (System.out
        // flushes every line), so that no row is lost to an exception.
        StringBuilder row = new StringBuilder();
        initialize();
        String line;
        while ((line = in.readLine()) != null) {
            String[] t = line.trim().isEmpty() ? new String[0] : line.trim().split("\\s+");
            int p = 0;
            %IF_HAS_BOOL%for (int k = 0; k < %NUMBER_BOOL_INPUT%; ++k) b[%OFFSET_BOOL_INPUT% + k] = Integer.parseInt(t[p++]) != 0;
            %IF_HAS_INT%for (int k = 0; k < %NUMBER_INT_INPUT%; ++k) i[%OFFSET_INT_INPUT% + k] = Integer.parseInt(t[p++]);
            %IF_HAS_REAL%for (int k = 0; k < %NUMBER_REAL_INPUT%; ++k) r[%OFFSET_REAL_INPUT% + k] = Float.intBitsToFloat((int) Long.parseLong(t[p++], 16));
            updateOutputs();
            row.setLength(0);
            %IF_HAS_BOOL%for (int k = 0; k < %NUMBER_BOOL%; ++k) row.append(b[k] ? " 1" : " 0");
            %IF_HAS_INT%for (int k = 0; k < %NUMBER_INT%; ++k) row.append(' ').append(i[k]);
            %IF_HAS_REAL%for (int k = 0; k < %NUMBER_REAL%; ++k) row.append(String.format(" %08x", Float.floatToRawIntBits(r[k])));
            System.out.println(row);
            updateState();
        }
    }
}
