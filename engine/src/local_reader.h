// Loose files under the content folder, and nowhere else: never at the path
// itself, neither as a full path nor relative to the current folder.
#pragma once

#include "file.h"

namespace KX {

class LocalReader : public FileReader {
public:
    File* open(const std::string& path) override;
};

} // namespace KX
