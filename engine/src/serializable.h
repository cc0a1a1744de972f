// The common root of every engine class that an archive reads or the object
// factory creates by name. Having one root lets the factory hand out objects
// typed enough to check that a class named in a data file really fits the
// member it is read into.
#pragma once

namespace KX {

class IArchive;
class XmlIArchive;
class XmlOArchive;

class ISerializable {
public:
    virtual ~ISerializable() = default;

    // The three archive kinds, always declared in this order. Only load runs;
    // the engine never writes an archive.
    virtual void serialize(IArchive&) {}
    virtual void load(XmlIArchive&) {}
    virtual void save(XmlOArchive&) {}
};

} // namespace KX
