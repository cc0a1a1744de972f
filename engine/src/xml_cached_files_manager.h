// Keeps parsed copies of XML data documents and lends each copy to one user
// at a time. When every copy of a document is lent, a further copy is parsed,
// so two threads never read the same document.
#pragma once

#include "singleton.h"

#include <mutex>
#include <string>
#include <vector>

namespace KX {

class XmlDataReader;

class XmlCachedFilesManager : public Singleton<XmlCachedFilesManager> {
public:
    XmlCachedFilesManager() = default;
    ~XmlCachedFilesManager() override;

    // Lends a reader of the document, its cursor on "root"; never null. A name
    // holding "_sprites" loads the file named up to its last "_sprites"
    // followed by "_sxml". A missing file gives an empty reader.
    XmlDataReader* get(const char* package, const char* name);
    // Gives a lent reader back; a reader that is not lent changes nothing.
    void release(XmlDataReader* reader);
    // Deletes every copy that is not lent.
    void releaseUnused();

    // The file a request for name reads.
    static std::string fileNameFor(const std::string& name);

    size_t entryCount() const;

private:
    struct Entry {
        std::string name;
        std::string package;
        XmlDataReader* reader = nullptr;
        bool lent = false;
    };

    // Guards the list and every entry's lent mark.
    mutable std::mutex mMutex;
    std::vector<Entry*> mEntries;
};

} // namespace KX
