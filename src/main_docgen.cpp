// velmora-docgen DIR DATE-FILE: the build step that writes the manual pages and shell
// completions. DATE-FILE holds the pages' date (YYYY-MM-DD), the date of the last commit, so
// that the same sources give the same pages.
#include <exception>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>

#include "docs/doc_files.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: velmora-docgen OUTPUT-DIRECTORY DATE-FILE\n";
        return 2;
    }
    std::string date;
    std::ifstream date_file(argv[2]);
    std::getline(date_file, date);
    if (!std::regex_match(date, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) {
        std::cerr << "velmora-docgen: " << argv[2] << " holds no date of the form YYYY-MM-DD\n";
        return 1;
    }
    try {
        velmora::write_doc_files(argv[1], date);
    } catch (const std::exception& e) {
        std::cerr << "velmora-docgen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
