// The game's XML record model. A record is an element; each member is a child
// element named after the member, holding its value in attributes ("v", or
// "v0".."v3"); lists hold "size" and one child "<name>_<index>" per item.
// SaveGameInputSerializer reads records out of a document, and
// SaveGameOutputSerializer builds one; records read and write themselves.
#pragma once

namespace pugi {
class xml_document;
struct xml_node_struct;
} // namespace pugi

class SaveGameInputSerializer;
class SaveGameOutputSerializer;

// What every stored record implements: its members in one fixed order, the
// same for both. Both return the last field operation's result, which no
// caller looks at. Records are never deleted through this interface.
class ISaveGameRecord {
public:
    virtual int save(SaveGameOutputSerializer& out) = 0;
    virtual int load(SaveGameInputSerializer& in) = 0;

protected:
    ~ISaveGameRecord() = default;
};

class SaveGameSerializer {
public:
    SaveGameSerializer();
    virtual ~SaveGameSerializer();

    SaveGameSerializer(const SaveGameSerializer&) = delete;
    SaveGameSerializer& operator=(const SaveGameSerializer&) = delete;

    virtual bool isOutput() const = 0;

    // Owned.
    pugi::xml_document* mDocument = nullptr;
    // The element under which the next field is looked up or appended.
    pugi::xml_node_struct* mCurrentNode = nullptr;

protected:
    // Back up to the parent of the current node (null at the top).
    void leaveNode();
};
