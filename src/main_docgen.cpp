// velmora-docgen DIR: the build step that writes the manual pages and shell completions.
#include <exception>
#include <iostream>

#include "docs/doc_files.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: velmora-docgen OUTPUT-DIRECTORY\n";
        return 2;
    }
    try {
        velmora::write_doc_files(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "velmora-docgen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
