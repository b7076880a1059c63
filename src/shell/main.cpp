#include <cstdio>

// The application window arrives with the shell; until then the program says
// plainly what it cannot do yet.
int main() {
    std::puts("Quenta: the model libraries are built and tested, but the main window does not exist yet.\n"
              "Run scripts/test.sh to build and run the tests.");
    return 0;
}
