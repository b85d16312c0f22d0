// The kit's decoder of terminal bytes for another language's tests (web/tests/keybytes.mjs): each line
// of standard input is one byte string in hexadecimal, decoded whole; each line of standard output
// gives its keys, "scan character state" for each, in hexadecimal, separated by commas.
#include "gamekit/internal/keydecode.h"

#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string bytes;
        bool valid = line.size() % 2 == 0;
        for (std::size_t i = 0; valid && i < line.size(); i += 2) {
            try {
                std::size_t used = 0;
                bytes += static_cast<char>(std::stoi(line.substr(i, 2), &used, 16));
                valid = used == 2;
            } catch (const std::exception&) {
                valid = false;
            }
        }
        if (!valid) {
            std::fprintf(stderr, "keydecode_probe: not hexadecimal bytes: %s\n", line.c_str());
            return 2;
        }
        std::string keys;
        for (const Platform::KeyEvent& key : Kit::KeyDecode::DecodeAll(bytes)) {
            char one[64];
            std::snprintf(one, sizeof one, "%s%x %x %x", keys.empty() ? "" : ",", key.scanCode,
                          static_cast<unsigned>(key.character), static_cast<unsigned>(key.controlKeyState));
            keys += one;
        }
        std::printf("%s\n", keys.c_str());
    }
    return 0;
}
