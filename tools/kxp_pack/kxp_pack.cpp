// kxp_pack: packs files into a KXP package archive.
//
//   kxp_pack <archive> <root folder> [file ...]
//
// Each file is given relative to the root folder and stored under "/" followed
// by that relative path, the form the file index uses. Without file arguments
// the names are read from standard input, one a line.
#include "kxp_reader.h"
#include "kxp_writer.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool readWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad()) {
        return false;
    }
    bytes = data.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: kxp_pack <archive> <root folder> [file ...]\n");
        return 2;
    }
    std::string archive = argv[1];
    std::string root = argv[2];
    std::vector<std::string> names;
    for (int i = 3; i < argc; ++i) {
        names.push_back(argv[i]);
    }
    if (argc == 3) {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                names.push_back(line);
            }
        }
    }

    KX::KXPWriter writer;
    for (std::string name : names) {
        while (name.rfind("./", 0) == 0) {
            name.erase(0, 2);
        }
        std::string bytes;
        if (!readWhole(root + "/" + name, bytes)) {
            fprintf(stderr, "kxp_pack: cannot read '%s'\n", name.c_str());
            return 1;
        }
        std::string entryName = "/" + name;
        if (entryName.size() >= size_t(KX::KXPReader::kNameSize)) {
            fprintf(stderr, "kxp_pack: name '%s' is longer than %d bytes\n", entryName.c_str(),
                    KX::KXPReader::kNameSize - 1);
            return 1;
        }
        if (!writer.addEntry(entryName, bytes)) {
            fprintf(stderr, "kxp_pack: '%s' is given twice\n", entryName.c_str());
            return 1;
        }
    }
    if (writer.entryCount() == 0) {
        fprintf(stderr, "kxp_pack: no files to pack\n");
        return 1;
    }
    if (!writer.write(archive)) {
        fprintf(stderr, "kxp_pack: cannot write '%s'\n", archive.c_str());
        return 1;
    }
    printf("kxp_pack: %zu files into %s\n", writer.entryCount(), archive.c_str());
    return 0;
}
