// Increasing ids per type: the first id handed out for a type is 1.
#pragma once
#include <cstdint>

template <class T>
class UniqueID {
public:
    static int32_t NextUID() { return ++currentUID; }
    static inline int32_t currentUID = 0;
};
