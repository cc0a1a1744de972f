// The process entry: the game's WinMain receives the whole command line as one
// string, argv[1..] joined by single spaces, as Windows would hand it over.
#include "win32.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    int code = WinMain(GetModuleHandleW(nullptr), nullptr, buffer.data(), SW_SHOW);
    return code & 0xFF;
}
