/*
 * Serializes a range's two bounds, min then max, through one template body shared by the binary
 * archive and the XML load and save.
 */
#include "particles/value_range.h"

#include "iarchive.h"
#include "vector2.h"
#include "xml_iarchive.h"
#include "xml_oarchive.h"

namespace KX {

template <class T>
template <class Archive>
void ValueRange<T>::members(Archive& archive) {
    member(archive, nvp<T>("mMinVal", &mMinVal));
    member(archive, nvp<T>("mMaxVal", &mMaxVal));
}

template <class T>
void ValueRange<T>::serialize(IArchive& archive) {
    members(archive);
}

template <class T>
void ValueRange<T>::load(XmlIArchive& archive) {
    members(archive);
}

template <class T>
void ValueRange<T>::save(XmlOArchive& archive) {
    members(archive);
}

// Only this element type is compiled here.
template class ValueRange<Vector2<float>>;

} // namespace KX
