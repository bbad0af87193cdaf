/*
 * On destruction, the virtual call runs the derived class's release list.
 */
#include "base/BaseBehaviour.h"

void BaseBehaviour::OnDestroy() {
    ReleaseReferences();
}
