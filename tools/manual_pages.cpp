// Writes the option table into the OPTIONS sections of the manual pages, or checks that they
// hold it: manual_pages [--check] man/tesmorel.1 man/tesmorel-render.1
#include "options/options.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {
constexpr const char* BLOCK_START = ".\\\" The options below are made from the option table: cmake --build build --target man-pages\n";
constexpr const char* BLOCK_END = ".\\\" End of the options made from the option table.\n";

// The program whose options a page lists: the renderer's page by its name, else the viewer's.
unsigned programOfPage(const std::string& path)
{
    return path.find("tesmorel-render") != std::string::npos ? RENDERER : VIEWER;
}

// The page with its block of options made anew; empty when the page has no block.
std::string withOptions(const std::string& page, unsigned program)
{
    const std::size_t start = page.find(BLOCK_START);
    const std::size_t end = page.find(BLOCK_END);
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "";
    const std::size_t bodyStart = start + std::string(BLOCK_START).size();
    return page.substr(0, bodyStart) + manualOptions(program) + page.substr(end);
}
} // namespace

int main(int argc, char** argv)
{
    bool check = false;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        if (path == "--check") {
            check = true;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string page = text.str();
        const std::string made = withOptions(page, programOfPage(path));
        if (made.empty()) {
            std::cerr << path << ": no block of options to fill\n";
            status = 1;
        } else if (check && made != page) {
            std::cerr << path << ": its options differ from the option table; remake them with "
                      << "cmake --build build --target man-pages\n";
            status = 1;
        } else if (!check && made != page) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << made;
        }
    }
    return status;
}
