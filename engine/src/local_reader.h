// Loose files: under the content folder, then at the path itself when it is
// a full path; never relative to the current folder.
#pragma once

#include "file.h"

namespace KX {

class LocalReader : public FileReader {
public:
    File* open(const std::string& path) override;
};

} // namespace KX
