/*
 * Destruction runs through the virtual ReleaseReferences, which subclasses such as BlockSpawner
 * override.
 */
#include "ui/BaseBehaviour.h"

void BaseBehaviour::OnDestroy() {
    ReleaseReferences();
}
