// A stand-alone C# program around a generated model, to start a template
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
// a fixed result: an int division or remainder by 0 gives 0, -2147483648 / -1
// gives -2147483648 (and its remainder 0), and int() of NaN or of a magnitude
// of 2^63 or more gives 0. A real remainder by 0 gives 0, as in the simulator.
// Compile without overflow checks (the default), so that int arithmetic wraps.
//
// Build: mcs Model.cs; run: mono --optimize=-intrins Model.exe < inputs (Mono computes sin, cos and tan
// with x87 instructions otherwise, a few units off in the last place for large arguments)
using System;
using System.Globalization;

public class Model {
    %CSHARP_DECLARATIONS%
    // The Java forms of the generated statements call the mathematical
    // functions by their lower-case names.
    static class Math {
        public static double sqrt(double x) { return System.Math.Sqrt(x); }
        public static double sin(double x) { return System.Math.Sin(x); }
        public static double cos(double x) { return System.Math.Cos(x); }
        public static double tan(double x) { return System.Math.Tan(x); }
        public static double atan(double x) { return System.Math.Atan(x); }
        public static double atan2(double y, double x) { return System.Math.Atan2(y, x); }
        public static double log(double x) { return System.Math.Log(x); }
        public static double exp(double x) { return System.Math.Exp(x); }
        public static double pow(double x, double y) { return System.Math.Pow(x, y); }
    }

    %IF_HAS_BOOL%static bool[] b = new bool[%NUMBER_BOOL%];
    %IF_HAS_INT%static int[] i = new int[%NUMBER_INT%];
    %IF_HAS_REAL%static float[] r = new float[%NUMBER_REAL%];

    // The signals' names in array order.
    static readonly string[] names = {
        "%BOOL_NAMES%",
        "%INT_NAMES%",
        "%REAL_NAMES%",
    };

    static void initialize() {
        %INITIAL_EQUATIONS%
    }

    static void updateOutputs() {
        %OUTPUT_UPDATE_EQUATIONS%
    }

    static void updateState() {
        %STATE_UPDATE_EQUATIONS%
    }

    static float realFromBits(string hex) {
        return BitConverter.ToSingle(BitConverter.GetBytes(Convert.ToUInt32(hex, 16)), 0);
    }

    static uint bitsOfReal(float value) {
        return BitConverter.ToUInt32(BitConverter.GetBytes(value), 0);
    }

    public static void Main(string[] args) {
        if (args.Length > 0 && args[0] == "--names") {
            foreach (string name in names) {
                Console.WriteLine(name);
            }
            return;
        }
        System.IO.TextReader input = Console.In;
        System.IO.TextWriter output = Console.Out;
        var row = new System.Text.StringBuilder();
        initialize();
        string line;
        while ((line = input.ReadLine()) != null) {
            string[] t = line.Split((char[])null, StringSplitOptions.RemoveEmptyEntries);
            int p = 0;
            %IF_HAS_BOOL%for (int k = 0; k < %NUMBER_BOOL_INPUT%; ++k) b[%OFFSET_BOOL_INPUT% + k] = int.Parse(t[p++], CultureInfo.InvariantCulture) != 0;
            %IF_HAS_INT%for (int k = 0; k < %NUMBER_INT_INPUT%; ++k) i[%OFFSET_INT_INPUT% + k] = int.Parse(t[p++], CultureInfo.InvariantCulture);
            %IF_HAS_REAL%for (int k = 0; k < %NUMBER_REAL_INPUT%; ++k) r[%OFFSET_REAL_INPUT% + k] = realFromBits(t[p++]);
            updateOutputs();
            // Each instant is printed as soon as it is computed, so that no
            // row is lost to an exception.
            row.Length = 0;
            %IF_HAS_BOOL%for (int k = 0; k < %NUMBER_BOOL%; ++k) row.Append(b[k] ? " 1" : " 0");
            %IF_HAS_INT%for (int k = 0; k < %NUMBER_INT%; ++k) row.Append(' ').Append(i[k].ToString(CultureInfo.InvariantCulture));
            %IF_HAS_REAL%for (int k = 0; k < %NUMBER_REAL%; ++k) row.Append(' ').Append(bitsOfReal(r[k]).ToString("x8"));
            output.WriteLine(row);
            output.Flush();
            updateState();
        }
    }
}
