// Loose files: the content folder first, then the path as given.
#pragma once

#include "file.h"

namespace KX {

class LocalReader : public FileReader {
public:
    File* open(const std::string& path) override;
};

} // namespace KX
